#include "gfx_d3d8/projection.h"

namespace gfx_d3d8 {

void BuildProjection(const ProjectionInput& in, float out[16]) {
  const float w = in.width, h = in.height;
  const float n = in.near_plane, e = in.eye_depth, f = in.far_plane;
  // The camera distance grows with the height so that one unit of depth looks alike at any size.
  const float z0 = e * h * 8.0f / 600.0f;
  const float z1 = z0 + e;
  // The +1 terms shift by half a pixel so that vertices at whole pixels hit pixel centres.
  const float tx = -((2.0f * in.origin_x + 1.0f) / w + 1.0f);
  const float ty = (2.0f * in.origin_y + 1.0f) / h + 1.0f;
  const float depth_scale = f / (f - n);
  const float depth_offset = 0.99f * z0 - n * f / (f - n);
  // Column-vector rows: (z1*2/w, 0, 0, z1*tx), (0, -z1*2/h, 0, z1*ty), (0, 0, ds, do), (0, 0, 1, z0).
  // Stored transposed for row vectors.
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  out[0] = z1 * 2.0f / w;
  out[5] = -z1 * 2.0f / h;
  out[10] = depth_scale;
  out[11] = 1.0f;
  out[12] = z1 * tx;
  out[13] = z1 * ty;
  out[14] = depth_offset;
  out[15] = z0;
}

}  // namespace gfx_d3d8
