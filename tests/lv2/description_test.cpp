// What hosts read before they load the plugin: the bundle on LV2_PATH, its class, ports, features,
// the bank file property and the presets (one per patch of the shipped soundtrack and of the starter
// library).
#include <map>
#include <set>

#include "tests/lv2/test_support.h"
#include "song/bank.h"

namespace {

// Collects the nodes made through it and frees them in its destructor, so a test can build a query
// node inside a call without keeping track of it. The world is only borrowed and has to outlive
// this object.
struct Nodes {
    LilvWorld* world;
    std::vector<LilvNode*> owned;
    ~Nodes() {
        for (LilvNode* n : owned) lilv_node_free(n);
    }
    // The returned pointer stays valid when the vector grows, because growth moves the stored
    // pointers and not the nodes they point to.
    const LilvNode* uri(const std::string& text) { return owned.emplace_back(lilv_new_uri(world, text.c_str())); }
    const LilvNode* string(const std::string& text) { return owned.emplace_back(lilv_new_string(world, text.c_str())); }
};

const std::string lv2 = "http://lv2plug.in/ns/lv2core#", atom = "http://lv2plug.in/ns/ext/atom#";

TEST(Lv2Description, InstrumentWithItsPortsFeaturesAndFileProperty) {
    HostWorld host;
    ASSERT_NE(host.plugin, nullptr) << "the bundle is not on LV2_PATH";
    // Declared after the host world, so it is destroyed first and its nodes are freed while their
    // world still exists.
    Nodes n{host.world, {}};
    const LilvPlugin* plugin = host.plugin;
    EXPECT_TRUE(lilv_node_equals(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin)), n.uri(lv2 + "InstrumentPlugin")));
    // Lilv hands out the name as a new node that the caller frees, whereas the class URI above
    // belongs to the world and must not be freed.
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "Driftwane");
    lilv_node_free(name);

    // The direction is a name in the LV2 core namespace. The kind is too, unless it starts with
    // "atom:", which selects the atom namespace instead.
    struct PortCase {
        const char* symbol;
        uint32_t index;
        const char* direction;
        const char* kind;
    };
    const PortCase ports[] = {
        {"control", 0, "InputPort", "atom:AtomPort"}, {"notify", 1, "OutputPort", "atom:AtomPort"},
        {"out_left", 2, "OutputPort", "AudioPort"},   {"out_right", 3, "OutputPort", "AudioPort"},
        {"gain", 4, "InputPort", "ControlPort"},      {"panic", 5, "InputPort", "ControlPort"},
        {"latency", 6, "OutputPort", "ControlPort"},  {"focus", 7, "InputPort", "ControlPort"},
        {"cc1", 8, "InputPort", "ControlPort"},       {"cc2", 9, "InputPort", "ControlPort"},
        {"cc3", 10, "InputPort", "ControlPort"},      {"cc4", 11, "InputPort", "ControlPort"},
        {"cc5", 12, "InputPort", "ControlPort"},      {"cc6", 13, "InputPort", "ControlPort"},
        {"cc7", 14, "InputPort", "ControlPort"},      {"resets", 15, "OutputPort", "ControlPort"},
    };
    // With the counts equal and each symbol below found at its own index, the plugin cannot have a
    // port that the table lacks.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), std::size(ports));
    for (const PortCase& c : ports) {
        SCOPED_TRACE(c.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, n.string(c.symbol));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(lilv_port_get_index(plugin, port), c.index);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, n.uri(lv2 + c.direction)));
        const std::string kind = c.kind;
        // For "atom:AtomPort" the prefix is found at position 0 and substr(5) leaves "AtomPort" to
        // follow the atom namespace; "AudioPort" has no prefix and follows the core one.
        EXPECT_TRUE(lilv_port_is_a(plugin, port, n.uri(kind.rfind("atom:", 0) == 0 ? atom + kind.substr(5) : lv2 + kind)));
    }
    const LilvPort* control = lilv_plugin_get_port_by_index(plugin, 0);
    EXPECT_TRUE(lilv_port_supports_event(plugin, control, n.uri("http://lv2plug.in/ns/ext/midi#MidiEvent")));
    EXPECT_TRUE(lilv_plugin_has_latency(plugin));
    // The index must agree with the "latency" row of the port table above.
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), 6u);
    // The parameters a host automates: their ranges and defaults as the controller events take them.
    struct RangeCase {
        const char* symbol;
        float minimum, maximum, fallback;
    };
    // The bounds and defaults are small whole numbers that a float holds exactly, so the checks
    // below can compare with plain equality.
    for (const RangeCase& c : {RangeCase{"gain", -60, 12, 0}, RangeCase{"focus", 1, 16, 1}, RangeCase{"cc1", 0, 127, 0},
                               RangeCase{"cc6", 0, 127, 0}, RangeCase{"cc7", 0, 127, 127}}) {
        SCOPED_TRACE(c.symbol);
        LilvNode *fallback = nullptr, *minimum = nullptr, *maximum = nullptr;
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, n.string(c.symbol));
        ASSERT_NE(port, nullptr);
        lilv_port_get_range(plugin, port, &fallback, &minimum, &maximum);
        // Lilv leaves a node null when the port declares no such value, so all three must be
        // present before they are read. The nodes are the caller's to free.
        ASSERT_TRUE(fallback && minimum && maximum);
        EXPECT_EQ(lilv_node_as_float(minimum), c.minimum);
        EXPECT_EQ(lilv_node_as_float(maximum), c.maximum);
        EXPECT_EQ(lilv_node_as_float(fallback), c.fallback);
        lilv_node_free(fallback);
        lilv_node_free(minimum);
        lilv_node_free(maximum);
    }
    LilvNodes* extensions = lilv_plugin_get_extension_data(plugin);
    EXPECT_TRUE(lilv_nodes_contains(extensions, n.uri("http://ardour.org/lv2/midnam#interface")));
    lilv_nodes_free(extensions);
    // Index 5 is the "panic" row of the port table, whose symbol and index were checked together
    // above.
    const LilvPort* panic = lilv_plugin_get_port_by_index(plugin, 5);
    EXPECT_TRUE(lilv_port_has_property(plugin, panic, n.uri("http://lv2plug.in/ns/ext/port-props#trigger")));

    // A host may not load a plugin that requires a feature it does not offer. Comparing whole sets
    // therefore fails on an added requirement as well as on a missing one.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    std::set<std::string> features;
    LILV_FOREACH (nodes, i, required) features.insert(lilv_node_as_uri(lilv_nodes_get(required, i)));
    lilv_nodes_free(required);
    EXPECT_EQ(features, (std::set<std::string>{"http://lv2plug.in/ns/ext/urid#map", "http://lv2plug.in/ns/ext/worker#schedule"}));

    // The bank is a writable parameter whose values are paths: hosts show a file chooser.
    LilvNodes* writable = lilv_plugin_get_value(plugin, n.uri("http://lv2plug.in/ns/ext/patch#writable"));
    // Exactly one writable parameter is expected, and the check also guarantees that the first
    // node read next exists.
    ASSERT_EQ(lilv_nodes_size(writable), 1u);
    const LilvNode* bank = lilv_nodes_get_first(writable);
    EXPECT_STREQ(lilv_node_as_uri(bank), "urn:quillmoth:driftwane#bank");
    // The null object is a wildcard: the query returns whatever range the bank property has.
    LilvNodes* range = lilv_world_find_nodes(host.world, bank, n.uri("http://www.w3.org/2000/01/rdf-schema#range"), nullptr);
    ASSERT_EQ(lilv_nodes_size(range), 1u);
    EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(range)), (atom + "Path").c_str());
    lilv_nodes_free(range);
    lilv_nodes_free(writable);
}

// Builds the expected labels from the patches themselves and compares them with what the bundle
// declares, so a patch added, renamed or removed without its preset makes the sets differ.
TEST(Lv2Description, OnePresetPerPatchOfTheSoundtrackAndTheStarterLibrary) {
    std::set<std::string> expected;
    const Bank soundtrack = soundtrack_bank();
    std::string error;
    // Unnamed slots get no preset. The prefix keeps a soundtrack patch apart from a starter patch
    // of the same name, which is expected under its bare name.
    for (const std::string& name : soundtrack.names)
        if (!name.empty()) expected.insert("soundtrack: " + name);
    // If the directory is absent the file list stays empty, the bank is not built, and only
    // soundtrack presets are expected.
    const std::filesystem::path starter = source_dir + "/assets/patches";
    std::vector<std::string> files;
    if (std::filesystem::is_directory(starter))
        for (const auto& entry : std::filesystem::directory_iterator(starter))
            if (entry.path().extension() == ".patch") files.push_back(entry.path().string());
    if (!files.empty()) {
        Bank bank;
        ASSERT_TRUE(bank_from_patch_files(files, soundtrack.globals, bank, error)) << error;
        for (const std::string& name : bank.names)
            if (!name.empty()) expected.insert(name);
    }

    HostWorld host;
    ASSERT_NE(host.plugin, nullptr);
    Nodes n{host.world, {}};
    LilvNodes* presets = lilv_plugin_get_related(host.plugin, n.uri("http://lv2plug.in/ns/ext/presets#Preset"));
    std::set<std::string> labels;
    std::map<std::string, int> per_bank;  // presets per preset bank, by the bank's label
    const LilvNode* rdfs_label = n.uri("http://www.w3.org/2000/01/rdf-schema#label");
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // Preset details usually sit in a file of their own that lilv reads only on request, so
        // this comes before the label and bank queries.
        lilv_world_load_resource(host.world, preset);
        LilvNodes* label = lilv_world_find_nodes(host.world, preset, rdfs_label, nullptr);
        // A preset with no label or with several adds nothing, and a repeated label collapses in
        // the set; either way the set ends up smaller than the number of presets.
        if (lilv_nodes_size(label) == 1) labels.insert(lilv_node_as_string(lilv_nodes_get_first(label)));
        lilv_nodes_free(label);
        LilvNode* bank = lilv_world_get(host.world, preset, n.uri("http://lv2plug.in/ns/ext/presets#bank"), nullptr);
        LilvNode* bank_label = bank ? lilv_world_get(host.world, bank, rdfs_label, nullptr) : nullptr;
        // A preset without a labelled bank is counted under "(none)", which leaves the sum of the
        // two named banks short of the total.
        ++per_bank[bank_label ? lilv_node_as_string(bank_label) : "(none)"];
        lilv_node_free(bank_label);
        lilv_node_free(bank);
    }
    int soundtrack_presets = 0;
    // Each comparison adds 1 for a named slot and 0 for an empty one.
    for (const std::string& name : soundtrack.names) soundtrack_presets += !name.empty();
    EXPECT_EQ(per_bank["Soundtrack"], soundtrack_presets);
    EXPECT_EQ(per_bank["Soundtrack"] + per_bank["Starter library"], static_cast<int>(lilv_nodes_size(presets)))
        << "every preset is in one of the two preset banks";
    EXPECT_EQ(labels.size(), lilv_nodes_size(presets)) << "every preset has one label of its own";
    lilv_nodes_free(presets);
    EXPECT_EQ(labels, expected);
}

}  // namespace
