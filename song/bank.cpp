/*
 * Builds a Bank, the patches, global settings, speech texts and program names of a tune, from a
 * song text, a patch directory, a loose library, a tune image or its own saved bytes. compile_bank
 * picks the source from the path. The builders fill a local Bank, check it with bank_is_playable
 * and only then move it to `out`, so a failure leaves the caller's bank as it was. put_bank copies
 * a bank into a tune, and bank_to_bytes and bank_from_bytes are a pair that must change together.
 */
#include "song/bank.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "song/patch_text.h"
#include "song/song_text.h"
#include "song/text_lines.h"
#include "song/tune_image.h"

namespace fs = std::filesystem;

namespace {

// Eight bytes with the closing zero, all of which bank_from_bytes compares.
constexpr char bank_tag[8] = {'D', 'W', 'B', 'A', 'N', 'K', '1', '\0'};
constexpr size_t min_global_bytes = 22;

// The common step for songs, patch directories and images: copies a tune's blocks and unpacks its
// speech block into separate texts. `where` only starts the error message. Names and files are
// left to the caller.
bool take_blocks(const TuneData& tune, Bank& out, std::string& error, const std::string& where) {
    out.patches = tune.patches;
    // A 10-byte block, for instance, gains 12 zero bytes. bank_is_playable refuses anything
    // shorter than 22, so the padding has to come before it.
    out.globals = tune.globals;
    // The synthesizer reads 22 bytes whatever the size: the player passes a shorter block zero-padded.
    if (out.globals.size() < min_global_bytes) out.globals.resize(min_global_bytes, 0);
    if (!read_speech_block(tune.speech, out.texts)) {
        error = where + ": the speech block's table or texts run past it";
        return false;
    }
    return true;
}

// A bank file larger than this is refused before it is read: every block a bank keeps fits in far
// less, and reading a huge file whole would take its size again in memory.
bool bank_file_fits(const std::string& path, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // ec is tested along with the size because file_size returns the largest possible value on
    // failure, which would otherwise look like a huge file.
    if (ec || size <= bank_max_file_bytes) return true;  // a missing file is reported by its reader
    error = path + ": " + std::to_string(size) + " bytes, larger than a bank file can be (" +
            std::to_string(bank_max_file_bytes) + ")";
    return false;
}

// A patch file named without a "<program>-" prefix belongs to a loose library (the starter library).
bool is_loose_patch_file(const fs::path& file) {
    const std::string stem = file.stem().string();
    const size_t dash = stem.find('-');
    // "005-bass.patch" is not loose, while "bass.patch", "lead-soft.patch" and "-x.patch" are: no
    // dash, no number before it, or nothing before it.
    return file.extension() == ".patch" && (dash == std::string::npos || dash == 0 || !is_integer(stem.substr(0, dash)));
}

// The loose library a file of it belongs to: its folder's "*.patch" files and its "*.globals" file,
// or the default global settings without one.
bool bank_from_loose_library(const fs::path& directory, Bank& out, std::string& error) {
    std::vector<std::string> files;
    std::string globals_file;
    std::error_code ec;
    // A folder that cannot be opened gives an empty loop, and bank_from_patch_files then reports
    // that there are no patch files.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) {
        if (entry.path().extension() == ".patch") files.push_back(entry.path().string());
        if (entry.path().extension() == ".globals") {
            if (!globals_file.empty())
                return error = directory.string() + ": two global parameter files", false;
            globals_file = entry.path().string();
        }
    }
    GlobalData globals = default_globals();
    std::string text;
    if (!globals_file.empty() &&
        (!read_text_file(globals_file, text, error) || !parse_global_text(text, globals_file, globals, error)))
        return false;
    if (!bank_from_patch_files(files, globals_to_bytes(globals), out, error)) return false;
    // Set only now because bank_from_patch_files replaces the whole of `out` and does not fill in
    // the files.
    out.files = files;
    if (!globals_file.empty()) out.files.push_back(globals_file);
    return true;
}

// Lowest byte first, whatever the machine's own order, as Reader::u32 expects: 22 is written as 16
// 00 00 00 in hex.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A block is its 32-bit length and then its bytes; Reader::bytes is the counterpart.
void put_bytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    put_u32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

// Reads the serialised form front to back; every length is checked against what is left.
struct Reader {
    const uint8_t* at;
    size_t left;
    // Once false it stays false, and bytes and list then store nothing more. bank_from_bytes can
    // therefore make all its reads in a row and test this once.
    bool ok = true;

    uint32_t u32() {
        // The comma expression clears ok and returns 0.
        if (left < 4) return ok = false, 0;
        const uint32_t v = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
        at += 4, left -= 4;
        return v;
    }
    template <typename Out>
    void bytes(Out& out) {
        const uint32_t size = u32();
        // ok is tested first because a failed u32 also gives 0, which would pass for an empty
        // block.
        if (!ok || size > left) return void(ok = false);
        out.assign(at, at + size);
        at += size, left -= size;
    }
    template <typename Out>
    void list(std::vector<Out>& out, uint32_t limit) {
        const uint32_t count = u32();
        // The count comes from the input, so the limit is checked before resize allocates anything
        // for it.
        if (!ok || count > limit) return void(ok = false);
        out.resize(count);
        for (Out& item : out) bytes(item);
    }
};

}  // namespace

// The count is read from the patch block itself, so it is right only after bank.patches is filled;
// the builders size the names by it.
uint32_t bank_program_count(const Bank& bank) {
    return patch_block_program_count(bank.patches.data(), bank.patches.size());
}

bool bank_from_song_file(const std::string& path, Bank& out, std::string& error) {
    std::string text;
    SongBuild build;
    if (!bank_file_fits(path, error) || !read_text_file(path, text, error) || !compile_song_text(text, path, build, error))
        return false;
    Bank bank;
    if (!take_blocks(build.tune, bank, error, path)) return false;
    // The compiler names the programs of the song's patch directory and of the library patches the
    // song selects by name (all of them for a song without a "patches" line).
    bank.names = build.tune.program_names;
    // Programs past the compiler's list get an empty name, which marks them as unnamed;
    // bank_is_playable wants exactly one entry for each program.
    bank.names.resize(bank_program_count(bank));
    bank.files = build.files;  // the song text first, then its patch files
    if (!bank_is_playable(bank, error)) return false;
    out = std::move(bank);
    return true;
}

bool bank_from_patch_directory(const std::string& directory, Bank& out, std::string& error) {
    PatchSet set;
    if (!load_patch_directory(directory, set, error)) return false;
    TuneData tune;
    // Goes through a TuneData so that a patch directory gets the same padding and speech reading
    // from take_blocks as a song.
    put_patch_set(set, tune);
    Bank bank;
    if (!take_blocks(tune, bank, error, directory)) return false;
    bank.names = set.names;
    bank.names.resize(bank_program_count(bank));
    bank.files = set.files;
    if (!bank_is_playable(bank, error)) return false;
    out = std::move(bank);
    return true;
}

bool bank_from_image(const uint8_t* image, size_t size, Bank& out, std::string& error) {
    TuneData tune;
    const std::vector<uint8_t> copy(image, image + size);
    // The image must pass two tests: it has to decode, and the player has to accept it. The second
    // takes a vector, hence the copy.
    if (!decode_tune_image(image, size, tune, error) || !tune_player_accepts(copy, error)) return false;
    Bank bank;
    if (!take_blocks(tune, bank, error, "the image")) return false;
    // Entries the image's own events never select may not hold a patch: those stay unnamed. The
    // others take the names the image keeps, or "program N".
    for (uint32_t p = 0; p < bank_program_count(bank); ++p) {
        PatchData patch;
        const bool whole = patch_from_block(bank.patches.data(), bank.patches.size(), p, patch);
        const std::string kept = p < tune.program_names.size() ? tune.program_names[p] : "";
        // With kept names "bass" and "" and a third program that runs past the block, the names
        // become "bass", "program 1" and "".
        bank.names.push_back(!whole ? "" : kept.empty() ? "program " + std::to_string(p) : kept);
    }
    if (!bank_is_playable(bank, error)) return false;
    out = std::move(bank);
    return true;
}

bool compile_bank(const std::string& path, Bank& out, std::string& error) {
    std::error_code ec;
    // A path that does not exist is no directory either, so it falls through to the file cases,
    // whose readers report it.
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> songs;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
            if (entry.path().extension() == ".song") songs.push_back(entry.path());
        if (songs.size() > 1) {
            error = path + ": holds several song texts; choose one of them";
            return false;
        }
        // One song text decides for its folder, even with patch files beside it; a folder without
        // any is read as a patch directory.
        return songs.empty() ? bank_from_patch_directory(path, out, error)
                             : bank_from_song_file(songs[0].string(), out, error);
    }
    const fs::path file(path);
    if (file.extension() == ".song") return bank_from_song_file(path, out, error);
    // File choosers pick files: one of a patch directory's files stands for the directory.
    if (is_loose_patch_file(file)) return bank_from_loose_library(file.parent_path(), out, error);
    if (file.extension() == ".patch" || file.extension() == ".globals" || file.filename() == "speech.txt")
        return bank_from_patch_directory(file.parent_path().string(), out, error);
    // Any other name is taken for a tune image, whatever its extension.
    std::vector<uint8_t> image;
    if (!bank_file_fits(path, error) || !read_binary_file(path, image, error)) return false;
    if (!bank_from_image(image.data(), image.size(), out, error)) {
        // bank_from_image knows only bytes, so the path is put in front of its message here.
        error = path + ": " + error;
        return false;
    }
    out.files = {path};
    return true;
}

bool bank_is_playable(const Bank& bank, std::string& error) {
    const uint32_t programs = bank_program_count(bank);
    if (programs == 0) return error = "the bank has no program table", false;
    // Checked before the loop, which indexes names by program number.
    if (bank.names.size() != programs) return error = "the bank does not name every program", false;
    for (uint32_t p = 0; p < programs; ++p) {
        PatchData patch;
        // Program 0 must hold a whole patch even when unnamed. Any other program may be incomplete
        // as long as its name is empty, which is how bank_from_image marks such entries.
        if ((p == 0 || !bank.names[p].empty()) &&
            !patch_from_block(bank.patches.data(), bank.patches.size(), p, patch))
            return error = "the patch of program " + std::to_string(p) + " runs past the patch block", false;
    }
    if (bank.patches.size() > tune_max_patch_bytes) return error = "the patch block is too large", false;
    if (bank.globals.size() < min_global_bytes || bank.globals.size() > tune_max_global_bytes)
        return error = "the global block holds " + std::to_string(bank.globals.size()) + " bytes, not 22 to 16,384", false;
    if (bank.texts.size() > tune_text_count) return error = "more than 256 speech texts", false;
    for (const std::string& text : bank.texts)
        if (text.find('\0') != std::string::npos) return error = "a speech text holds a zero byte", false;
    // Packs the texts just to measure them, with the same call put_bank uses, so the size tested
    // is the size a tune would get.
    if (make_speech_block(bank.texts).size() > tune_max_speech_bytes)
        return error = "the speech texts do not fit one speech block", false;
    return true;
}

// Replaces just these three blocks; the tune's other data, its program names included, stays as it
// is. A bank without texts gives an empty speech block.
void put_bank(const Bank& bank, TuneData& tune) {
    tune.patches = bank.patches;
    tune.globals = bank.globals;
    tune.speech = bank.texts.empty() ? std::vector<uint8_t>{} : make_speech_block(bank.texts);
}

// Writes the tag, patches, globals, counted texts and counted names, in the order bank_from_bytes
// reads them. The list of source files is not saved.
std::vector<uint8_t> bank_to_bytes(const Bank& bank) {
    std::vector<uint8_t> out(bank_tag, bank_tag + sizeof bank_tag);
    put_bytes(out, bank.patches.data(), bank.patches.size());
    put_bytes(out, bank.globals.data(), bank.globals.size());
    put_u32(out, static_cast<uint32_t>(bank.texts.size()));
    for (const std::string& text : bank.texts) put_bytes(out, text.data(), text.size());
    put_u32(out, static_cast<uint32_t>(bank.names.size()));
    for (const std::string& name : bank.names) put_bytes(out, name.data(), name.size());
    return out;
}

bool bank_from_bytes(const uint8_t* bytes, size_t size, Bank& out, std::string& error) {
    // The size test comes first so that memcmp does not read past a short input.
    if (size < sizeof bank_tag || std::memcmp(bytes, bank_tag, sizeof bank_tag) != 0)
        return error = "not a saved bank", false;
    Reader in{bytes + sizeof bank_tag, size - sizeof bank_tag};
    Bank bank;
    in.bytes(bank.patches);
    in.bytes(bank.globals);
    in.list(bank.texts, tune_text_count);
    in.list(bank.names, 128);
    // Bytes left over are refused as well, so the input must be exactly one saved bank.
    if (!in.ok || in.left != 0) return error = "a saved bank cut short or with bytes after it", false;
    if (!bank_is_playable(bank, error)) return false;
    out = std::move(bank);
    return true;
}

bool bank_from_patch_files(const std::vector<std::string>& files, const std::vector<uint8_t>& globals, Bank& out,
                           std::string& error) {
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        // Compares file names without their folders, so the order does not depend on where the
        // files lie.
        return fs::path(a).filename() < fs::path(b).filename();
    });
    // The "<program>-" prefixes, when they number every file distinctly from 0.
    std::vector<int> numbers;
    std::vector<std::string> stems;
    bool numbered = !sorted.empty();
    for (const std::string& file : sorted) {
        const std::string stem = fs::path(file).stem().string();
        const size_t dash = stem.find('-');
        // At most three characters may stand before the dash, which keeps the number small for
        // std::stoi. "128-x" still counts as prefixed, but 128 is over 127 and ends the numbering
        // for the whole set.
        const bool prefixed = dash != std::string::npos && dash > 0 && dash < 4 && is_integer(stem.substr(0, dash));
        const int number = prefixed ? std::stoi(stem.substr(0, dash)) : -1;
        numbered = numbered && prefixed && number <= 127 &&
                   std::find(numbers.begin(), numbers.end(), number) == numbers.end();
        // A file without a prefix gets -1, so numbers and stems stay in step with `sorted` and can
        // be indexed by i below.
        numbers.push_back(number);
        stems.push_back(prefixed ? stem.substr(dash + 1) : stem);
    }
    // Without a file for program 0 the prefixes are not used as numbers: "1-a" and "2-b" become
    // programs 0 and 1, still named "a" and "b".
    numbered = numbered && std::find(numbers.begin(), numbers.end(), 0) != numbers.end();
    std::vector<PatchData> programs;
    std::vector<bool> present;
    Bank bank;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const size_t program = numbered ? static_cast<size_t>(numbers[i]) : i;
        // Accepted prefixes end at 127, so only a 129th file in an unnumbered set gets here.
        if (program > 127) return error = sorted[i] + ": more than 128 patches", false;
        if (programs.size() <= program) {
            // Fills gaps in the numbering: "000-bass" and "002-pad" give three programs, where
            // program 1 is a default patch with an empty name, marked as not present for
            // build_patch_block.
            programs.resize(program + 1, default_patch());
            present.resize(program + 1, false);
            bank.names.resize(program + 1);
        }
        std::string text;
        if (!read_text_file(sorted[i], text, error) || !parse_patch_text(text, sorted[i], programs[program], error))
            return false;
        present[program] = true;
        bank.names[program] = stems[i];
    }
    if (programs.empty()) return error = "no patch files", false;
    bank.patches = build_patch_block(programs, present);
    bank.globals = globals;
    if (!bank_is_playable(bank, error)) return false;
    out = std::move(bank);
    return true;
}
