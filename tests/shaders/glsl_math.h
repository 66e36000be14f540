// The few GLSL built-ins the references need, in single precision with the GLSL definitions
// (mod(x, m) = x - m floor(x / m)), so a reference reads like the shader text it checks.
#pragma once

#include <algorithm>
#include <cmath>

namespace glsl {

// A plain aggregate like vec3: the operators and functions below take it by value and build
// results with braced lists in x, y, z order, so member order matters, and a component left out is
// 0.
struct vec2 {
    float x = 0.0f, y = 0.0f;
};
struct vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline vec2 operator+(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 operator-(vec2 a, float b) { return {a.x - b, a.y - b}; }
inline vec2 operator*(float a, vec2 b) { return {a * b.x, a * b.y}; }
inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator+(vec3 a, float b) { return {a.x + b, a.y + b, a.z + b}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a, float b) { return {a.x - b, a.y - b, a.z - b}; }
inline vec3 operator*(float a, vec3 b) { return {a * b.x, a * b.y, a * b.z}; }
inline vec3 operator*(vec3 a, float b) { return {a.x * b, a.y * b, a.z * b}; }
// Component by component, as in GLSL; neither a dot nor a cross product.
inline vec3 operator*(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline vec3 operator/(vec3 a, float b) { return {a.x / b, a.y / b, a.z / b}; }

// floor rounds down, so for positive m a negative x still wraps upwards, where std::fmod would
// keep its sign: mod(-1.65625, 1) is -1.65625 + 2 = 0.34375.
inline float mod(float x, float m) { return x - m * std::floor(x / m); }
inline vec2 mod(vec2 v, float m) { return {mod(v.x, m), mod(v.y, m)}; }
inline vec3 mod(vec3 v, float m) { return {mod(v.x, m), mod(v.y, m), mod(v.z, m)}; }
inline vec2 abs(vec2 v) { return {std::fabs(v.x), std::fabs(v.y)}; }
inline vec3 abs(vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
inline vec2 max(vec2 v, float m) { return {std::max(v.x, m), std::max(v.y, m)}; }
// A NaN component stays NaN, because std::max returns its first argument when the comparison is
// false.
inline vec3 max(vec3 v, float m) { return {std::max(v.x, m), std::max(v.y, m), std::max(v.z, m)}; }
inline float length(vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float length(vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector divides 0 by 0 and gives NaN in each component.
inline vec3 normalize(vec3 v) { return v / length(v); }
// k is not clamped, so values outside 0..1 extrapolate: mix(1, 3, 2) is 5.
inline float mix(float a, float b, float k) { return a + (b - a) * k; }
// The clamp makes the result exactly 0 at or below e0, which the glow test's black pixels rely on.
// Needs e0 < e1; with 0.5, 1 and x = 0.75, t is 0.5 and so is the result.
inline float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
inline vec3 smoothstep(float e0, float e1, vec3 v) {
    return {smoothstep(e0, e1, v.x), smoothstep(e0, e1, v.y), smoothstep(e0, e1, v.z)};
}

// Swizzles the scenes read.
inline vec2 xy(vec3 q) { return {q.x, q.y}; }
inline vec2 xz(vec3 q) { return {q.x, q.z}; }
inline vec2 yz(vec3 q) { return {q.y, q.z}; }
// Order matters: (1, 2, 3) gives (3, 1), the reverse of xz.
inline vec2 zx(vec3 q) { return {q.z, q.x}; }

}  // namespace glsl
