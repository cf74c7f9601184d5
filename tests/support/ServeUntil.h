#pragma once
// The one helper of the tests that every platform shares: serving the event
// loop until something holds. The tests built for Windows too include this
// alone; TestSupport.h (which the rest include) brings it along.

#include <functional>

// Serves events until `done` holds or `timeoutMs` passes.
bool serveUntil(const std::function<bool()> &done, int timeoutMs = 20000);
