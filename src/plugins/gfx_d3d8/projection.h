// The 2.5D projection of the renderer: maps pixel coordinates of a target region to clip space so
// that a vertex at eye depth lands on the centre of its pixel, nearer vertices are drawn larger and
// farther ones smaller, around the centre of the region.
#pragma once

namespace gfx_d3d8 {

struct ProjectionInput {
  float width, height;   // size of the region in pixels
  float origin_x, origin_y; // its top-left pixel inside the target (non-zero for clip rectangles)
  float near_plane, eye_depth, far_plane;
};

// Writes the projection for row vectors (the device's convention: the transpose of the
// column-vector matrix K x T x A), 16 floats row by row.
void BuildProjection(const ProjectionInput& in, float out[16]);

}  // namespace gfx_d3d8
