// What an LV2 host reads of the features the organ uses: the host's log, where the organ
// writes its reports when the host offers one, is declared as optional, so that a host
// knows to offer it and a host without one still loads the organ; the one feature the
// organ cannot do without (the map of URIs) stays required.

#include "host/lv2/Lv2Direct.h"

#include <gtest/gtest.h>

#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <set>
#include <string>

namespace
{
std::set<std::string> uris (LilvNodes* nodes)
{
    std::set<std::string> found;
    LILV_FOREACH (nodes, i, nodes)
        found.insert (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return found;
}
} // namespace

TEST (Lv2DeclaredFeatures, TheHostsLogIsAnOptionalFeature)
{
    const auto* plugin = Lv2Direct::World::get().plugin;
    ASSERT_NE (plugin, nullptr);

    const auto optional = uris (lilv_plugin_get_optional_features (plugin));
    const auto required = uris (lilv_plugin_get_required_features (plugin));

    EXPECT_EQ (optional.count (LV2_LOG__log), 1u);
    EXPECT_EQ (required.count (LV2_LOG__log), 0u);
    EXPECT_EQ (required.count (LV2_URID__map), 1u);
}
