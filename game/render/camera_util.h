// CUtil: static helpers of the race view: the first player's camera update
// that the model runs while the game is paused with the menu hidden, and two
// debug drawings (a world-space line, a physics body's wire frame).
#pragma once

struct _ov_view;
struct _vector3d;
namespace Phys {
class RigidBody;
}

class CUtil {
 public:
  static void UpdateCamera(float time);
  // Every triangle of the body's triangle-mesh primitives, three lines each, physics units x 100.
  static void drawDebugRigidBody(Phys::RigidBody* body, _ov_view* view, int r, int g, int b);
  // One line from q to p in the view, colour (r, g, b), alpha 255.
  static void drawLine(_ov_view* view, _vector3d* p, _vector3d* q, int r, int g, int b);
};
