/*
 * Connects the tracks named in a production's scenes to the numbers they drive. Binding resolves
 * each name once into a track index and, for uniforms, direct pointers, so the work per frame is
 * only reading a track and storing a float. Writing finds the current scene's list by the scene's
 * position in the bound production.
 */
#include "app/sync_bindings.h"

#include <vector>

#include "director/director_state.h"
#include "director/production_model.h"
#include "sync/track_set.h"

namespace {

struct Bound {
    // Points into the scene's own track list, as the uniform pointers do into the production's
    // shaders; changing those vectors after binding would leave them dangling.
    const TrackDrive* drive;
    uint32_t track;
    std::vector<float*> uniforms;  // the values of the uniform in the scene's shaders
};

const Production* bound_production = nullptr;
std::vector<std::vector<Bound>> bound_by_scene;  // one list per scene of the production
bool any_bound = false;

// Null for a shader index outside the list, such as a negative one, and for a uniform the shader
// does not track.
float* tracked_value(Production& p, int shader, const std::string& name) {
    if (shader < 0 || static_cast<size_t>(shader) >= p.shaders.size()) return nullptr;
    for (UserShader::TrackedUniform& t : p.shaders[static_cast<size_t>(shader)].tracked)
        if (t.name == name) return &t.value;
    return nullptr;
}

// The drive holds pointers to members of DirectorState. For colours and vectors, component 0 is r
// or x, 1 is g or y, and any other value b or z.
void write(const Bound& b, float value) {
    DirectorState& d = director_state;
    const TrackDrive& drive = *b.drive;
    switch (drive.target) {
    case TrackDrive::Target::number: d.*drive.number = value; break;
    case TrackDrive::Target::colour: {
        Rgb& c = d.*drive.colour;
        (drive.component == 0 ? c.r : drive.component == 1 ? c.g : c.b) = value;
        break;
    }
    case TrackDrive::Target::vec3: {
        Vec3& v = d.*drive.vec3;
        (drive.component == 0 ? v.x : drive.component == 1 ? v.y : v.z) = value;
        break;
    }
    case TrackDrive::Target::uniform:
        for (float* u : b.uniforms) *u = value;
        break;
    }
}

}  // namespace

void bind_production_tracks(Production& production, SyncTrackSet& tracks) {
    bound_production = &production;
    // One empty list per scene, so that scene indices match even for scenes without tracks.
    bound_by_scene.assign(production.scenes.size(), {});
    any_bound = false;
    for (size_t s = 0; s < production.scenes.size(); ++s) {
        Scene& scene = production.scenes[s];
        for (const TrackDrive& drive : scene.tracks) {
            const int index = sync_track_index(tracks, drive.track);
            if (index < 0) continue;  // past the set's bound; the compiler checked the name
            Bound b{&drive, static_cast<uint32_t>(index), {}};
            if (drive.target == TrackDrive::Target::uniform) {
                // The background and pass shaders may both have the uniform; each copy is then
                // written. With neither, the list stays empty and the write does nothing.
                for (int shader : {scene.background_shader, scene.pass_shader})
                    if (float* value = tracked_value(production, shader, drive.uniform)) b.uniforms.push_back(value);
            }
            bound_by_scene[s].push_back(std::move(b));
            any_bound = true;
        }
    }
}

bool production_tracks_bound() { return any_bound; }

void write_production_tracks(const SyncTrackSet& tracks, double row) {
    const Scene* scene = current_scene();
    if (scene == nullptr || bound_production == nullptr || bound_production->scenes.empty()) return;
    const Scene* first = bound_production->scenes.data();
    if (scene < first || scene >= first + bound_production->scenes.size()) return;  // another production
    // Scenes lie in one vector, so the pointer difference is the index: the third scene gives 2.
    // The range check before it keeps a scene of another production from being used.
    const size_t index = static_cast<size_t>(scene - first);
    if (index >= bound_by_scene.size()) return;
    for (const Bound& b : bound_by_scene[index])
        write(b, static_cast<float>(sync_track_value(tracks.tracks[b.track], row)));
}
