#pragma once

// bench_listing --burst [parent folder]: a shown folder takes a burst of
// 5,000 new pictures written by another thread as fast as it can; prints the
// longest stall of the window's event loop meanwhile, the batches and the
// time until every cell is in, and what the content prints cost beside the
// opening of pictures and the listing of 10,000.
int runListingBurst(int argc, char *argv[]);
