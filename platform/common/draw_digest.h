// A digest of what reaches OpenGL: every frame's fade alpha and every
// draw's filled colour, texture-coordinate and vertex arrays, in call
// order, as little-endian bytes, hashed with 64-bit FNV-1a. The native
// headless host and the web page compute it alike, so the two builds can
// be compared exactly where their pixels cannot.
#pragma once

#include <cstdint>

void enableDrawDigest();
bool drawDigestEnabled();
/// The fade rectangle's opacity.
void digestFade(float alpha);
/// `count` corners from `first` of arrays of 4 colour, 2 texture and 2
/// vertex floats per corner.
void digestDraw(const float* colours, const float* texCoords, const float* vertices, int first,
                int count);
uint64_t drawDigest();
