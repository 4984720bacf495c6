#pragma once

// Moved below the subsystems that share it; this forwarding header keeps older includes working.
#include "core/RealtimeAsyncUpdater.h"
