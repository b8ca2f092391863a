#pragma once

// What the process sets up before the application object exists and before
// any thread runs, the same for the program and for every test process that
// stands in for it: the decoder limits (libjpeg reads its own from the
// environment), and writes past the file-size limit (`ulimit -f`, some
// quotas) failing with an error instead of the system ending the program
// with SIGXFSZ, so Save As can say "Unable to write file" and the views not
// yet committed are kept.
class ProcessStart
{
public:
    static void prepare();
};
