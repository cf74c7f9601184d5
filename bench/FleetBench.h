#pragma once
// The fleet's figure: stations shipping to one PostgreSQL on this machine
// through the real sender, each from a local record of its own.

#include <QString>

struct FleetBenchResult
{
    QString error;             // empty when it ran
    int stations = 0;
    qint64 rows = 0;           // rows all stations shipped together
    double seconds = 0;        // from the senders' start to the last row acknowledged
    qint64 backlog = 0;        // one station's backlog
    double backlogSeconds = 0; // to drain it
    double bytesPerRow = 0;    // the table's size on the server per row
    double indexBytesPerRow = 0;  // its indexes' size per row
};

// `stations` senders with `rowsEach` rows each at once, then one with a
// backlog of `backlog` rows alone.
FleetBenchResult runFleetBench(int stations, int rowsEach, int backlog);
