// The sound bank: what a tune gives the synthesizer besides its events (the patch block, the global
// block and the speech texts) and the programs' names. Compiled from a song file, a song folder, a
// patch directory or a tune image with the same readers as driftwane-tune, and kept in a small
// serialised form of its own (a plugin's saved state, a generated default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/tune_data.h"

struct Bank {
    std::vector<uint8_t> patches;    // the patch block: u32 offsets of programs 0..n-1, then the patches
    std::vector<uint8_t> globals;    // the global parameter block (the synthesizer reads the first 22)
    std::vector<std::string> texts;  // speech texts by number (empty: no speech block)
    std::vector<std::string> names;  // per table entry: the patch's name, "" for a program without one
    std::vector<std::string> files;  // every file read to make it (a writer must not replace one)
};

// Entries of the bank's program table.
uint32_t bank_program_count(const Bank& bank);
// A program that may be selected: inside the table and named (program 0 always is).
inline bool bank_has_program(const Bank& bank, uint32_t program) {
    return program < bank.names.size() && (program == 0 || !bank.names[program].empty());
}

// The largest song text or tune image taken as a bank; a larger one is refused before it is read.
inline constexpr uint64_t bank_max_file_bytes = 64u << 20;

// Reads `path`: a song text ("*.song"), a folder holding one song text (or else patch files), a
// patch directory or one of its files ("*.patch", "*.globals", "speech.txt"), a file of a loose
// library ("kick.patch": all the "*.patch" files beside it, as bank_from_patch_files numbers them,
// with the "*.globals" beside them or the default settings), or a tune image (any other file).
// Errors name the file and what is wrong, as driftwane-tune reports them.
bool compile_bank(const std::string& path, Bank& out, std::string& error);

bool bank_from_song_file(const std::string& path, Bank& out, std::string& error);
bool bank_from_patch_directory(const std::string& directory, Bank& out, std::string& error);
// Names of an image's programs are the names it keeps, or "program N" where it keeps none.
bool bank_from_image(const uint8_t* image, size_t size, Bank& out, std::string& error);

// The checks a bank passes before a synthesizer may read it: a name per table entry, a whole patch
// with its routes for program 0 and every named program, 22 to 16,384 global bytes, at most 256
// texts without zero bytes that fit one speech block.
bool bank_is_playable(const Bank& bank, std::string& error);

// The bank's blocks put into a tune (its patch, global and speech blocks).
void put_bank(const Bank& bank, TuneData& tune);

// The serialised form: a tag, then the blocks, texts and names with their lengths. bank_from_bytes
// refuses anything damaged or not playable.
std::vector<uint8_t> bank_to_bytes(const Bank& bank);
bool bank_from_bytes(const uint8_t* bytes, size_t size, Bank& out, std::string& error);

// A bank of loose patch files (a starter library): programs as the files' "<program>-" prefixes
// number them when every file has a distinct one and program 0 is among them, otherwise in file-name
// order from 0; names are the file names without that prefix and ".patch". `globals` are its 22 or
// more global bytes.
bool bank_from_patch_files(const std::vector<std::string>& files, const std::vector<uint8_t>& globals, Bank& out,
                           std::string& error);
