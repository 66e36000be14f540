/*
 * Receives MIDI from a JACK process callback or an ALSA reader thread, stamps each channel message
 * with the steady clock and queues it in a lock-free ring that midi_input_next empties.
 * midi_input_open tries JACK first and ALSA second, as far as the build has them, and only one of
 * them ends up feeding the ring. The callback and the thread hold a pointer to the MidiInput, so
 * the deleter has to stop them before it frees the object.
 */
#include "studio/midi_input.h"

#include <atomic>
#include <chrono>
#include <thread>

#if DRIFTWANE_HAVE_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#endif
#if DRIFTWANE_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

// Single producer (the JACK process thread or the ALSA reader), single consumer (the audio fill).
constexpr uint32_t ring_size = 1024;

// head and tail count events and wrap at 2^32. As the ring size divides 2^32, slots and
// differences stay right across the wrap: head 2 and tail 4294967290 mean 8 events waiting.
struct Ring {
    MidiEvent events[ring_size];
    std::atomic<uint32_t> head{0}, tail{0};

    void push(const MidiEvent& e) {
        const uint32_t h = head.load(std::memory_order_relaxed);
        // The acquire pairs with the release in pop(), so a slot is reused only after its old
        // event has been copied out.
        if (h - tail.load(std::memory_order_acquire) >= ring_size) return;  // full: the oldest stay, this one drops
        events[h % ring_size] = e;
        // Published after the event is written; in the other order the reader could see the count
        // before the bytes.
        head.store(h + 1, std::memory_order_release);
    }
    bool pop(MidiEvent& e) {
        const uint32_t t = tail.load(std::memory_order_relaxed);
        if (t == head.load(std::memory_order_acquire)) return false;
        e = events[t % ring_size];
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
};

// Channel messages only; the size from the status byte.
bool take(const uint8_t* bytes, size_t size, int64_t at, Ring& ring) {
    // The first byte has to be a channel status, so messages that start with a data byte and
    // system messages from 0xF0 up are turned away.
    if (size < 2 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return false;
    const uint8_t kind = bytes[0] & 0xF0;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
    // messages two. C2 05 is stored with size 2 and a zero third byte.
    const uint8_t need = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    if (size < need) return false;
    MidiEvent e{{bytes[0], bytes[1], need == 3 ? bytes[2] : uint8_t{0}}, need, at};
    ring.push(e);
    return true;
}

}  // namespace

int64_t midi_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct MidiInput {
    Ring ring;
#if DRIFTWANE_HAVE_JACK
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
#endif
#if DRIFTWANE_HAVE_ALSA
    snd_seq_t* seq = nullptr;
    std::atomic<bool> exit{false};
    std::thread reader;
#endif
};

#if DRIFTWANE_HAVE_JACK
namespace {

int jack_process(jack_nframes_t frames, void* user) {
    MidiInput& in = *static_cast<MidiInput*>(user);
    void* buffer = jack_port_get_buffer(in.port, frames);
    // Read once, so that events of the same period differ only by their frame offsets.
    const int64_t now = midi_clock_ns();
    // At 48000 Hz, event time 64 in a period of 256 frames lies 192 frames back, so it is stamped
    // 4 ms before now.
    const double ns_per_frame = 1e9 / jack_get_sample_rate(in.client);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t e;
        if (jack_midi_event_get(&e, buffer, i) != 0) continue;
        // The period's events lie in the period just past: event e.time of `frames` arrived that long ago.
        take(e.buffer, e.size, now - static_cast<int64_t>((frames - e.time) * ns_per_frame), in.ring);
    }
    return 0;
}

void quiet(const char*) {}

// After a failure in.client tells the caller how far it got: null means no server answered,
// anything else that the port failed. The deleter closes the client in that case.
bool open_jack(MidiInput& in, const std::string& from, std::string& description, std::string& error) {
    // The library's own lines ("Cannot connect to server socket") would only repeat what we say.
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status;
    // JackNoStartServer keeps this call from launching a server, so that ALSA gets its turn when
    // none is running.
    in.client = jack_client_open("driftwane-tune", JackNoStartServer, &status);
    if (!in.client) {
        error = "no JACK server runs";
        return false;
    }
    in.port = jack_port_register(in.client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // Activation comes last because the process callback can run from then on and uses in.port.
    if (!in.port || jack_set_process_callback(in.client, jack_process, &in) != 0 || jack_activate(in.client) != 0) {
        error = "the JACK MIDI port could not be made";
        return false;
    }
    const std::string name = jack_port_name(in.port);
    if (!from.empty() && jack_connect(in.client, from.c_str(), name.c_str()) != 0) {
        error = "JACK could not connect " + from + " to " + name + " (jack_lsp lists the ports)";
        return false;
    }
    description = "JACK MIDI port " + name + (from.empty() ? "" : " (from " + from + ")");
    return true;
}

}  // namespace
#endif

#if DRIFTWANE_HAVE_ALSA
namespace {

void alsa_read(MidiInput* in) {
    snd_midi_event_t* parser = nullptr;
    if (snd_midi_event_new(16, &parser) < 0) return;
    // Makes the decoder write the status byte every time; with running status a repeated message
    // would start with a data byte and take() would drop it.
    snd_midi_event_no_status(parser, 1);
    while (!in->exit) {
        snd_seq_event_t* ev = nullptr;
        const int got = snd_seq_event_input(in->seq, &ev);
        // The sequencer is opened non-blocking, so an empty queue returns at once. The 1 ms sleep
        // spares the processor, lets the thread notice `exit` soon, and can make the arrival stamp
        // about that much late.
        if (got == -EAGAIN || !ev) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        unsigned char bytes[16];
        const long n = snd_midi_event_decode(parser, bytes, sizeof bytes, ev);
        // Sequencer events with no MIDI byte form decode to no bytes or an error and are passed
        // over.
        if (n > 0) take(bytes, static_cast<size_t>(n), midi_clock_ns(), in->ring);
    }
    snd_midi_event_free(parser);
}

void quiet(const char*, int, const char*, int, const char*, ...) {}

bool open_alsa(MidiInput& in, const std::string& from, std::string& description, std::string& error) {
    snd_lib_error_set_handler(quiet);
    if (snd_seq_open(&in.seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        in.seq = nullptr;
        error = "no ALSA sequencer";
        return false;
    }
    snd_seq_set_client_name(in.seq, "driftwane-tune");
    const int port = snd_seq_create_simple_port(in.seq, "keys", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_seq_addr_t source;
    if (port < 0 || (!from.empty() && (snd_seq_parse_address(in.seq, &source, from.c_str()) < 0 ||
                                       snd_seq_connect_from(in.seq, port, source.client, source.port) < 0))) {
        error = "the ALSA sequencer port could not be made or connected (aconnect -l lists the ports)";
        return false;
    }
    description = "ALSA sequencer port " + std::to_string(snd_seq_client_id(in.seq)) + ":" + std::to_string(port) +
                  (from.empty() ? "" : " (from " + from + ")");
    // Started after everything that can fail, so a failed open leaves no thread behind.
    in.reader = std::thread(alsa_read, &in);
    return true;
}

}  // namespace
#endif

void MidiInputDeleter::operator()(MidiInput* in) const {
#if DRIFTWANE_HAVE_JACK
    if (in->client) jack_client_close(in->client);
#endif
#if DRIFTWANE_HAVE_ALSA
    // The reader has to be joined before the sequencer it reads from is closed.
    in->exit = true;
    if (in->reader.joinable()) in->reader.join();
    if (in->seq) snd_seq_close(in->seq);
#endif
    delete in;
}

MidiInputHandle midi_input_open(const std::string& from, std::string& description, std::string& error) {
    MidiInputHandle in(new MidiInput);
    std::string why;
#if DRIFTWANE_HAVE_JACK
    if (open_jack(*in, from, description, why)) return in;
    // Returning here keeps a JACK failure, such as a wrong port name, from being hidden by a
    // fallback to ALSA.
    if (in->client) return error = why, nullptr;  // a server runs, but the port failed: say so
    in.reset(new MidiInput);
#endif
#if DRIFTWANE_HAVE_ALSA
    std::string alsa_why;
    if (open_alsa(*in, from, description, alsa_why)) return in;
    // With both systems built in, the message names both reasons: "no JACK server runs and no ALSA
    // sequencer".
    why += (why.empty() ? "" : " and ") + alsa_why;
#endif
    error = why.empty() ? "this build has no MIDI input (it needs JACK or ALSA)" : "no MIDI input: " + why;
    return nullptr;
}

bool midi_input_next(MidiInput& in, MidiEvent& event) { return in.ring.pop(event); }
