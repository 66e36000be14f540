/*
 * Replaces the platform layer with a table of functions that log calls by name and can be told to
 * fail by listing names in failing. FakePlatformGuard creates the state and installs the table;
 * the table's functions reach that state through a file-wide pointer, so only one guard may be
 * alive at a time. Messages come from posted and bursts, and the query methods search the log
 * afterwards.
 */
#include "fake_platform.h"

#include <algorithm>

namespace {

// Null outside a guard's lifetime, when the functions that log or read state must not be called.
FakePlatform* current = nullptr;

// Only the addresses matter: they are distinct, non-null handles that can be compared and passed
// back but never dereferenced as platform types.
struct FakeObject {};
FakeObject window_object, dc_object, context_object;

platform::Window* fake_window() { return reinterpret_cast<platform::Window*>(&window_object); }
platform::DeviceContext* fake_dc() { return reinterpret_cast<platform::DeviceContext*>(&dc_object); }
platform::GlContext* fake_context() { return reinterpret_cast<platform::GlContext*>(&context_object); }

// Logs before deciding the outcome, so a call set to fail still appears in calls. With
// create_window in failing, the name is logged and false comes back, which the caller turns into a
// null window.
bool record(const char* name) {
    current->calls.emplace_back(name);
    return !current->fails(name);
}

platform::PlatformBackend make_backend() {
    platform::PlatformBackend b{};
    b.name = "fake";
    b.register_window_class = [](const platform::WindowClassDesc&) { return record("register_window_class"); };
    b.unregister_window_class = [](const char*) { return record("unregister_window_class"); };
    b.change_display_mode = [](const platform::DisplayMode&) { return record("change_display_mode"); };
    // Entries without a result drop what record returns, so naming them in failing has no effect.
    b.restore_display_mode = [] { record("restore_display_mode"); };
    b.create_window = [](const platform::WindowDesc&, const platform::PixelFormat&) {
        return record("create_window") ? fake_window() : nullptr;
    };
    b.destroy_window = [](platform::Window*) { return record("destroy_window"); };
    b.show_window = [](platform::Window*) { record("show_window"); };
    b.set_foreground_window = [](platform::Window*) { record("set_foreground_window"); };
    b.set_focus = [](platform::Window*) { record("set_focus"); };
    b.show_cursor = [](bool show) { record(show ? "show_cursor:1" : "show_cursor:0"); };
    b.inhibit_screen_saver = [](bool) { record("inhibit_screen_saver"); };
    b.get_device_context = [](platform::Window*) { return record("get_device_context") ? fake_dc() : nullptr; };
    b.release_device_context = [](platform::Window*, platform::DeviceContext*) {
        return record("release_device_context");
    };
    b.choose_pixel_format = [](platform::DeviceContext*, const platform::PixelFormat&) {
        return record("choose_pixel_format") ? 1 : 0;
    };
    b.set_pixel_format = [](platform::DeviceContext*, int, const platform::PixelFormat&) {
        return record("set_pixel_format");
    };
    b.create_gl_context = [](platform::DeviceContext*) {
        return record("create_gl_context") ? fake_context() : nullptr;
    };
    // A null device context means release and is logged under its own name, so either call can be
    // made to fail without the other.
    b.make_current = [](platform::DeviceContext* dc, platform::GlContext*) {
        return record(dc ? "make_current" : "make_current:release");
    };
    b.delete_gl_context = [](platform::GlContext*) { return record("delete_gl_context"); };
    b.swap_buffers = [](platform::DeviceContext*) { record("swap_buffers"); };
    b.get_proc_address = [](const char*) -> void* { return nullptr; };
    // Posted messages go first, then a single empty poll, then the bursts, each closed by one
    // empty poll. With nothing posted and bursts {A, B} and {C}, a new fake answers false, A, B,
    // false, C, false, and false from then on. An empty burst costs just its closing false.
    b.peek_message = [](platform::Message* out) {
        FakePlatform& f = *current;
        if (!f.posted.empty()) {
            *out = f.posted.front();
            f.posted.erase(f.posted.begin());
            return true;
        }
        if (!f.idle_given) {  // one idle pass before each burst
            f.idle_given = true;
            return false;
        }
        if (f.burst < f.bursts.size()) {
            if (f.in_burst < f.bursts[f.burst].size()) {
                *out = f.bursts[f.burst][f.in_burst++];
                return true;
            }
            ++f.burst;  // the burst is over: the idle pass between bursts
            f.in_burst = 0;
            return false;
        }
        return false;
    };
    // The procedure gets a null window, so it cannot identify its window by that argument.
    b.dispatch_message = [](const platform::Message& m) -> intptr_t {
        return current->procedure ? current->procedure(nullptr, m) : 0;
    };
    // Queued in posted, the quit overtakes whatever is left of the bursts. The code is stored
    // unsigned, so -1 arrives as 4294967295.
    b.post_quit_message = [](int code) {
        current->calls.push_back("post_quit_message:" + std::to_string(code));
        current->posted.push_back(platform::Message{platform::MessageKind::quit, static_cast<uint32_t>(code), 0});
    };
    b.message_box = [](const char* caption, const char* text, platform::MessageBoxIcon) {
        current->calls.push_back(std::string("message_box:") + caption + ":" + text);
    };
    // Reading the clock does not advance it: time stands still until counter is changed.
    b.performance_frequency = [] { return current->frequency; };
    b.performance_counter = [] { return current->counter; };
    // Gives no device whatever failing holds, so the code under test has to cope without sound.
    b.open_sound_device = [](const platform::SoundFormat&, uint32_t, platform::Window*) -> platform::SoundDevice* {
        record("open_sound_device");
        return nullptr;
    };
    return b;
}

// Static because the backend is installed by address and must outlive the guard's constructor.
platform::PlatformBackend backend_table;
FakePlatform* guarded = nullptr;

}  // namespace

bool FakePlatform::fails(const char* name) const {
    return std::find(failing.begin(), failing.end(), name) != failing.end();
}

bool FakePlatform::called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Matches prefixes, so "make_current" also finds "make_current:release". A missing call gives -1,
// which is below every real index: an order check should also make sure that the earlier call
// happened.
int FakePlatform::index_of(const std::string& prefix) const {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
}

// The prefix is 12 characters long. "message_box:Error:text" comes back as "Error:text", with
// caption and text still joined.
std::vector<std::string> FakePlatform::message_boxes() const {
    std::vector<std::string> boxes;
    for (const auto& call : calls)
        if (call.rfind("message_box:", 0) == 0) boxes.push_back(call.substr(12));
    return boxes;
}

FakePlatformGuard::FakePlatformGuard() {
    guarded = new FakePlatform();
    current = guarded;
    backend_table = make_backend();
    platform::set_platform_backend(&backend_table);
}

// Uninstalls the table before deleting the state its functions use. References obtained from
// fake() end here too.
FakePlatformGuard::~FakePlatformGuard() {
    platform::set_platform_backend(nullptr);
    delete guarded;
    guarded = nullptr;
    current = nullptr;
}

FakePlatform& FakePlatformGuard::fake() { return *guarded; }
