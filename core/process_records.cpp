#include "core/monitor_state.h"

namespace zephra {

// The one place where the process-wide records live. A function-local static, so that the
// application object's static construction may use it.
MonitorRecords& TheRecords() {
    static MonitorRecords records;
    return records;
}

}  // namespace zephra
