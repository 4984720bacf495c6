// The control table of the host parameters, built from the plain rows: the map fields
// start as channel 0 (any), 0..127, no text, no flags.

#include "core/ControlRowData.h"
#include "core/ControlTable.h"

namespace
{
std::array<ControlInfo, numControls> makeControlInfoTable()
{
    static_assert (numControlRows == numControls);
    std::array<ControlInfo, numControls> table;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const auto& r = controlRows[i];
        table[i] = ControlInfo { r.id, r.name, r.defaultValue, r.minValue, r.maxValue, r.cc, 0, 0, 127, {}, false, false, false };
    }
    return table;
}
} // namespace

const std::array<ControlInfo, numControls> controlInfoTable = makeControlInfoTable();
