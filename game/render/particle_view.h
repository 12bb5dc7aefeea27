// CParticleView: the view object that draws the particle system's draw list
// of one player view (the list whose engine view, viewPtr[v], is this 3D
// view's) with the engine's primitives: lines, and coloured or textured
// triangles and quads, at most maxParticleNumDraw of them, in list order
// (farthest first where the list was sorted). One object serves every
// player view. A 3D view that matches no viewPtr entry draws nothing. When
// the primitive buffer could not hold them all and still keep a quarter of it
// for what the picture draws afterwards, the farthest are left out.
//
// Layers. The race draws the list in two view objects: UnderRacers before the
// racers' views, OverRacers after them (All, the default, draws every
// particle). A triangle or quad whose cloud (a ball round its corners) lies
// between the camera and the racer the view follows (player v's bike) and
// overlaps his ball (kRacerReach round his bike) on the screen goes under; so
// does one that reaches into a racer's ball, unless it lies wholly in front of
// another racer it overlaps on the screen; the rest, and every line, go over.
// So a racer shows through the dust he rides in and the player's own through
// the dust he throws back at the chase camera, a cloud behind a racer is
// hidden by him and one wholly in front of another racer lies over him,
// see-through.
//
// Render state: the particles are tested against the depth already drawn
// (greater or equal) and write none, so that see-through dust never hides
// what is drawn after it; the render context, both render environments and
// the primitive switches (texturing, shading, fog, alpha) they change are put
// back as they were once they are drawn, and the restored environments are
// sent to the GS at once, before any 3D drawing queued after them.
#pragma once

#include "game/render/view_3d.h"

class CParticleView : public C3DViewObject {
 public:
  enum class Layer { All, UnderRacers, OverRacers };
  // The particle system's model object index, and a view number (the race passes -1).
  CParticleView(int particleSystem, int viewNumber, Layer layer = Layer::All)
      : C3DViewObject(particleSystem, viewNumber), layer(layer) {}
  ~CParticleView() override = default;
  void render(C3DView* view) override;

  // How far round a racer's bike position his body reaches, in world units.
  static constexpr float kRacerReach = 110.0f;

  const Layer layer;
  // Textures loaded and particles drawn by the last render (tests read them).
  uint32_t texturesLoaded = 0;
  uint32_t drawn = 0;
};
