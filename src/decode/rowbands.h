#pragma once

#include "colourmanager.h"

#include <QThread>
#include <QtGlobal>

#include <thread>
#include <vector>

// Runs a conversion over the rows of a picture: a large one (from
// ColourManager::bandedPixels on) in bands on threads of their own, all
// joined before it returns.
class RowBands
{
public:
    // Runs work(first row, rows) over height rows of width pixels; a large
    // picture in bands on threads of their own (the caller's thread takes the
    // first band).
    template<typename Run>
    static void run(int width, int height, Run work)
    {
        const qint64 pixels = qint64(width) * height;
        int bands = 1;
        if (pixels >= ColourManager::bandedPixels)
            bands = qBound(1, QThread::idealThreadCount(), 8);
        bands = qMin(bands, height);
        if (bands <= 1) {
            work(0, height);
            return;
        }
        const int perBand = (height + bands - 1) / bands;
        std::vector<std::thread> threads;
        for (int first = perBand; first < height; first += perBand)
            threads.emplace_back(work, first, qMin(perBand, height - first));
        work(0, qMin(perBand, height));
        for (std::thread &thread : threads)
            thread.join();
    }
};
