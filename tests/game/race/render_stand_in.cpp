// Stand-ins for the race renderer's view objects, cameras and 3D views and for
// the front end's font, linked into the race screens' tests only while the
// tree has no definitions of its own (tests/game/race/CMakeLists.txt checks).
// They do what the screens' tests rely on: a view object keeps its ids, a
// camera keeps its mode, a 3D view keeps its camera's id.
#include "game/frontend/frontend.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"

#ifdef QM_RACE_TEST_RENDER_STAND_IN
uint32_t C3DViewObject::objectLod1DepthSquared = 0, C3DViewObject::objectLod2DepthSquared = 0,
         C3DViewObject::objectFarClipDepthSquared = 0;
CRecycleBin<C3DView>* C3DView::_recycleBin = nullptr;

C3DViewObject::C3DViewObject() : CViewObject<C3DView>(-1, -1) {}
C3DViewObject::C3DViewObject(int modelObject, int description) : CViewObject<C3DView>(modelObject, description) {}
void C3DViewObject::render(C3DView*) {}
void C3DViewObject::update(C3DView*, float) {}
void C3DViewObject::modelObjectRemoved(C3DView*) { modelObjectId = -1; }
void C3DViewObject::calculateLodDepthClip(C3DView*, CModelObject*) {}
void C3DViewObject::calculateLodDepth(C3DView*, CModelObject*) {}

C3DView::C3DView(uint32_t viewNum, uint32_t) : viewNum(static_cast<int32_t>(viewNum)) {}
C3DView::~C3DView() = default;
void C3DView::setNearPlane(float) {}
void C3DView::setFarPlane(float) {}
void C3DView::render() { CView<C3DView>::render(); }

CCamera::CCamera() = default;
void CCamera::update(float) {}
void CCamera::doAction(const CPacket&, float) {}
void CCamera::SetMode(int mode) { Mode = mode; }
void CCamera::teleportIfFollowing() {}
void CCamera::NextCameraSubMode() {}
void CCamera::panCam(int, int) {}
void CCamera::setupCamera(C3DView*) {}
#endif

#ifdef QM_RACE_TEST_FONT_STAND_IN
_font* f_fe = nullptr;
#endif
