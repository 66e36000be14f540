// The program names a host shows per channel (the MIDNAM document): the bank's named programs on all
// 16 channels, read again when the bank changes.
#include <regex>

#include "plugins/lv2/uris.h"
#include "tests/lv2/test_support.h"

namespace {

// The Patch entries of a document as "number name" lines.
std::vector<std::string> patches_of(const std::string& document) {
    static const std::regex patch(R"re(<Patch Number="([0-9]+)" Name="([^"]*)" ProgramChange="([0-9]+)"/>)re");
    std::vector<std::string> out;
    // Matches come in document order and each becomes one line, so an absent, extra or misplaced
    // entry shows when the lists are compared. Names stay as the document writes them, with XML
    // escapes left in place.
    for (std::sregex_iterator i(document.begin(), document.end(), patch), end; i != end; ++i) {
        EXPECT_EQ((*i)[1], (*i)[3]);
        out.push_back((*i)[1].str() + " " + (*i)[2].str());
    }
    return out;
}

// The bank's side of the comparison, in the form patches_of gives: the index is the program
// number, and a program with an empty name is left out. Names "kick", "", "lead" give "0 kick" and
// "2 lead".
std::vector<std::string> named_programs(const Bank& bank) {
    std::vector<std::string> out;
    for (size_t p = 0; p < bank.names.size(); ++p)
        if (!bank.names[p].empty()) out.push_back(std::to_string(p) + " " + bank.names[p]);
    return out;
}

// Borrows both pointers, so the instance must outlive it. Each call asks the plugin again, which
// lets one Document read the names before and after a bank change.
struct Document {
    const MidnamInterface* names;
    LilvInstance* instance;
    std::string text() const {
        char* d = names->midnam(lilv_instance_get_handle(instance));
        // Copied before the interface's own free takes the buffer back; a null answer reads as an
        // empty string.
        const std::string out = d ? d : "";
        names->free(d);
        return out;
    }
    std::string model() const {
        char* m = names->model(lilv_instance_get_handle(instance));
        const std::string out = m ? m : "";
        names->free(m);
        return out;
    }
};

TEST(Lv2Midnam, ProgramNamesOfTheCurrentBankOnEveryChannel) {
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    HostInstance host(world, 48000), other(world, 48000);
    ASSERT_TRUE(host.ok() && other.ok());
    const auto* names = static_cast<const MidnamInterface*>(
        lilv_instance_get_extension_data(host.lilv_instance(), DRIFTWANE_MIDNAM__interface));
    ASSERT_NE(names, nullptr);
    const Document document{names, host.lilv_instance()};
    const std::string model = document.model();
    EXPECT_NE(model, (Document{names, other.lilv_instance()}.model())) << "a model of each instance's own";

    const std::string built_in = document.text();
    EXPECT_NE(built_in.find("<Model>" + model + "</Model>"), std::string::npos);
    for (int c = 1; c <= 16; ++c)
        EXPECT_NE(built_in.find("<ChannelNameSetAssign Channel=\"" + std::to_string(c) + "\" NameSet=\"Bank\"/>"),
                  std::string::npos) << "channel " << c;
    EXPECT_EQ(patches_of(built_in), named_programs(soundtrack_bank()));

    host.run(16);
    // Counted after a first block, so that a request made up to here is not taken for one caused
    // by the load.
    const uint32_t updates = host.midnam_updates();
    load_bank(host, demo_song);
    EXPECT_GT(host.midnam_updates(), updates) << "the host is asked to read the names again";
    EXPECT_EQ(patches_of(document.text()), (std::vector<std::string>{"0 kick", "1 bass", "2 lead"}));
}

}  // namespace
