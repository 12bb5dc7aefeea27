// CParticleView: the view object that draws the particle system's draw list
// of one player view (the list whose engine view, viewPtr[v], is this 3D
// view's) with the engine's primitives: lines, and coloured or textured
// triangles and quads, at most maxParticleNumDraw of them, in list order
// (farthest first where the list was sorted). One object serves every
// player view. A 3D view that matches no viewPtr entry draws nothing. When
// the primitive buffer could not hold them all and still keep a quarter of it
// for what the picture draws afterwards, the farthest are left out.
#pragma once

#include "game/render/view_3d.h"

class CParticleView : public C3DViewObject {
 public:
  // The particle system's model object index, and a view number (the race passes -1).
  CParticleView(int particleSystem, int viewNumber) : C3DViewObject(particleSystem, viewNumber) {}
  ~CParticleView() override = default;
  void render(C3DView* view) override;

  // Textures loaded by the last render (tests read it).
  uint32_t texturesLoaded = 0;
};
