#pragma once
// The serial control of this system: callers outside the ports know only
// SerialControl.

#include "ports/SerialControl.h"

#include <memory>

std::unique_ptr<SerialControl> makeSerialControl(const SerialPlaces &places = {});
