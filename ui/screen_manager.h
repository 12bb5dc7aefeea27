// The screen manager: a stack of screens loaded from the screen resource
// file, links between them with a history that can be walked back, overlays,
// the input focus on one control of the top screen, and the message chain
// every message passes (application callback, screen proc with its message
// map, control callback, control type, default handling). A handler stops a
// message with SM_AcknowledgeMsg; the flag is kept per dispatch level, so an
// acknowledgement inside a nested send never leaks outward.
//
// Plain functions over one state record, `Smos`, on the engine heap (null
// while the manager is down). Messages carry signed 32-bit words: pointers
// they pass (the parameter block of Leave and Return, the root draw context
// of Render) are console addresses of records inside Smos; read them with
// busPtr. Screen procs and control callbacks are kept in nodes as 1-based
// indices into the library's procedure table (SM_ProcIndex).
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

// --- Message ids ---
constexpr int32_t SM_MSG_ACCEPT = 1, SM_MSG_CANCEL = 2, SM_MSG_START = 3;
constexpr int32_t SM_MSG_UP = 5, SM_MSG_DOWN = 6, SM_MSG_LEFT = 7, SM_MSG_RIGHT = 8;
constexpr int32_t SM_MSG_BUTTONDOWN = 9, SM_MSG_BUTTONPRESSED = 0xa, SM_MSG_BUTTONUP = 0xb;
constexpr int32_t SM_MSG_SETFOCUS = 0xf, SM_MSG_KILLFOCUS = 0x10, SM_MSG_DEVICE = 0x11;
constexpr int32_t SM_MSG_CIRCLE = 0x12, SM_MSG_SQUARE = 0x13, SM_MSG_L1 = 0x14, SM_MSG_R1 = 0x15, SM_MSG_L2 = 0x16,
                  SM_MSG_R2 = 0x17;
constexpr int32_t SM_MSG_LSTICK_POLAR = 0x1a, SM_MSG_RSTICK_POLAR = 0x1b, SM_MSG_LSTICK_XY = 0x1c,
                  SM_MSG_RSTICK_XY = 0x1d;
constexpr int32_t SM_MSG_LEAVE = 0xe01, SM_MSG_RETURN = 0xe02, SM_MSG_DESTROY = 0xe03, SM_MSG_REGISTER = 0xe04,
                  SM_MSG_SHUTDOWN = 0xe05, SM_MSG_CREATE = 0xe06, SM_MSG_INITIALUPDATE = 0xe07, SM_MSG_SYNC = 0xe08,
                  SM_MSG_POINTER = 0xe09, SM_MSG_RENDER = 0xe0a, SM_MSG_SELECT = 0xe0b;

constexpr int32_t kSmAnyControl = 30000;  // a message-map row for any node
constexpr int kSmControlTypes = 64;
constexpr int kSmCacheRows = 64;
constexpr int kSmProcedures = 256;
constexpr int kSmParamBytes = 32;

using SmMsgProc = int32_t (*)(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
using SmAppCallback = int32_t (*)(int32_t msg, int32_t p1, int32_t p2, int32_t p3);
using SmScreenFinder = SmMsgProc (*)(int32_t screenId);
using SmRenderFn = void (*)(_smdlhdr* node, _sm_dldc dc);

struct _sm_msgmapstruct {
  int32_t Msg;
  int32_t Control;     // the node's ID, or kSmAnyControl
  SmMsgProc Callback;  // null ends the map
};

// The row rule of screen procs: the first row whose Msg is `msg` and whose Control is the node's ID or
// kSmAnyControl gets the call; its result, or 0 with no such row.
int32_t SM_RunMessageMap(const _sm_msgmapstruct* map, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);

// --- The state record ---
struct SmStackEntry {
  _smdlhdr* node;  // null while not loaded (history)
  int32_t id;
  _smdlhdr* focus;
  alignas(16) uint8_t params[kSmParamBytes];  // word 0: console address of a heap buffer it owns
};
struct SmControlType {
  int32_t type;  // -1 free
  SmMsgProc proc;
  SmRenderFn render;
  int32_t flags;
};
struct SmCacheRow {
  int32_t id;
  _smdlhdr* node;
  _smdlhdr* screen;
};
struct _smos {
  SmAppCallback callback;
  int32_t top, base;
  SmStackEntry* stack;
  SmScreenFinder finder;
  int32_t threshold, sensitivity;
  int32_t maxScreens;
  SmControlType types[kSmControlTypes];
  int32_t acknowledged;
  int32_t lastSync;  // ms of run time
  int32_t prevScreen;
  int32_t destroyOnPop;
  int32_t originX, originY;
  SmCacheRow* cache;
  int32_t cacheRows;
  int32_t rememberFocus;
  // Beyond the console's record.
  int32_t forcedScreen;  // set while a screen's tree is served, else -1
  uint32_t generation;   // counts pushes and pops: walks stop when the stack changes under them
  int32_t displayWidth, displayHeight;
  int32_t lastRender;    // ms, -1 before the first render
  _sm_dldc rootContext;  // what Render's p2 points at
};
extern _smos* Smos;

// --- Start and stop ---
void SM_InitSystem(int32_t maxScreens, SmScreenFinder finder);
void SM_KillSystem();
bool SM_IsUp();
void SM_RegisterSMOSCallback(SmAppCallback callback);

// --- Procedure table ---
// The 1-based index of `proc`, registered on first use; 0 for null or a full table.
uint32_t SM_ProcIndex(SmMsgProc proc);
SmMsgProc SM_ProcAt(uint32_t index);

// --- Control types ---
void SM_RegisterSMP(int32_t type, SmMsgProc proc, SmRenderFn render, int32_t flags);
SmMsgProc SM_GetSMPCallback(int32_t type);
int32_t SM_GetSMPFlags(int32_t type);
// SM_RenderSMP (display_list.h) draws through this table.

// --- Messages ---
int32_t SM_SendMessage(int32_t id, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
void SM_AcknowledgeMsg();
int32_t DefaultScreenHandler(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);

// --- The stack ---
void SM_ScreenLink(int32_t id);
void SM_PopScreen();
void SM_GoBack();
void SM_StreamFlush(void* parameterBlock);
int32_t SM_GetCurScreen();
int32_t SM_GetPrevScreen(int32_t n);
int32_t SM_GetSelectedControl();
int32_t SM_GetCtlSaved();
void SM_SetJoystickThreshold(int32_t value);
int32_t SM_GetJoystickThreshold();
int32_t SM_GetJoystickSensitivity();

// --- Controls and focus ---
_smdlhdr* SM_FindControlByID(int32_t id);
void SM_SwitchControlFocus(int32_t id);
void HandleControlLink(int32_t direction);

// --- Drawing ---
void SM_Render();

// Test hook: called as DefaultScreenHandler is offered a message that is not of the system class.
using SmDefaultHook = void (*)(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
void SM_SetDefaultHandlerHook(SmDefaultHook hook);
