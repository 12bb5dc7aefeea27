// The message chain: the senders and handlers every message passes, each
// offered the message under the acknowledgement protocol (smOffer).
#include "ui/display_list.h"
#include "ui/resource.h"
#include "ui/screen_manager.h"
#include "ui/screen_manager_internal.h"

namespace {

// Null until SM_SetDefaultHandlerHook installs one. DefaultScreenHandler calls it ahead of its own
// work, for Input and Application messages but not for System ones.
SmDefaultHook g_defaultHook = nullptr;

int32_t callApp(int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return Smos->callback != nullptr ? Smos->callback(msg, p1, p2, p3) : 0;
}

int32_t callProc(SmMsgProc proc, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return proc != nullptr ? proc(node, msg, p1, p2, p3) : 0;
}

// True means the callback took the message and the chain must end with *result. With no callback
// installed this returns false and leaves *result alone, so the caller carries on down the chain.
bool offerApp(int32_t msg, int32_t p1, int32_t p2, int32_t p3, int32_t* result) {
  if (Smos->callback == nullptr) return false;
  return smOffer([&] { return callApp(msg, p1, p2, p3); }, result);
}

bool offerProc(SmMsgProc proc, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3, int32_t* result) {
  if (proc == nullptr) return false;
  return smOffer([&] { return callProc(proc, node, msg, p1, p2, p3); }, result);
}

}  // namespace

void SM_SetDefaultHandlerHook(SmDefaultHook hook) { g_defaultHook = hook; }

// A handler's return value does not end the chain by itself; calling this while serving a message
// is how it claims the message.
void SM_AcknowledgeMsg() {
  if (Smos != nullptr) Smos->acknowledged = 1;
}

// Offers the message to the application first, then routes it by id: the top screen's own ID goes
// to HandleScreenMessage, anything else is taken as a control. A valid screen id that is not the
// top one is refused before the application sees it, as is the previous screen's id.
int32_t SM_SendMessage(int32_t id, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  if (Smos == nullptr) return 0;
  const SmStackEntry* top = smTopEntry();
  if (SM_IsValidScreen(id) && (top == nullptr || id != top->id)) return 0;
  if (id == Smos->prevScreen) return 0;
  if (top == nullptr) return 0;
  int32_t result = 0;
  if (offerApp(msg, p1, p2, p3, &result)) return result;
  // Looked up again because the application's callback may have linked or popped screens, which
  // leaves the earlier pointer stale.
  top = smTopEntry();
  if (top == nullptr || top->node == nullptr) return 0;
  if (id == top->node->ID) return HandleScreenMessage(msg, p1, p2, p3);
  return HandleControlMessage(id, msg, p1, p2, p3);
}

// Routes by message class. Input goes to the focused control, or to the screen itself (id -1) when
// nothing has the focus. System messages go to the stacked screens and the answer is 0 whatever
// they return. Application messages go to the screen's proc and then to the default handler.
int32_t HandleScreenMessage(int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  SmStackEntry* top = smTopEntry();
  if (top == nullptr || top->node == nullptr) return 0;
  switch (smMsgClass(msg)) {
    case SmMsgClass::Input:
      return HandleControlMessage(top->focus != nullptr ? top->focus->ID : -1, msg, p1, p2, p3);
    case SmMsgClass::System: {
      // The caller's p1 and p2 are replaced: p2 becomes the run time and p1 the time since the
      // last sync. With lastSync at 1000 and the clock at 1016, handlers get p1 = 16 and p2 =
      // 1016, and lastSync moves on to 1016.
      if (msg == SM_MSG_SYNC) {
        p2 = smRunTimeMs();
        p1 = p2 - Smos->lastSync;
        Smos->lastSync = p2;
      }
      smOffer([&] { return SendMessageToAllScreens(true, msg, p1, p2, p3); }, nullptr);
      return 0;
    }
    case SmMsgClass::Application: {
      _smdlhdr* node = top->node;
      int32_t result = 0;
      if (offerProc(smNodeProc(node), node, msg, p1, p2, p3, &result)) return result;
      // The proc may have changed screens without acknowledging, so node is passed on only if it
      // is still the top screen's node.
      if (Smos == nullptr || smTopEntry() == nullptr || smTopEntry()->node != node) return 0;
      return DefaultScreenHandler(node, msg, p1, p2, p3);
    }
  }
  return 0;
}

// Runs the chain for one control, or for the screen itself when id is -1. The order is the
// screen's proc, the control's own proc, the handler of its type, then the default handler; the
// first to acknowledge ends it. If none does, a control's message answers 0, whatever the handlers
// returned.
int32_t HandleControlMessage(int32_t id, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  SmStackEntry* entry = smCurrentEntry();
  if (entry == nullptr || entry->node == nullptr) return 0;
  _smdlhdr* screen = entry->node;
  const SmMsgProc screenProc = smNodeProc(screen);
  _smdlhdr* target = screen;
  if (id != -1) {
    target = SM_FindControlByID(id);
    if (target == nullptr) return 0;
    // A type without a registered handler skips the procs altogether and gets just the default
    // handling.
    if (SM_GetSMPCallback(target->Type) == nullptr) {
      DefaultScreenHandler(target, msg, p1, p2, p3);
      return 0;
    }
  }
  // Compared again after each unacknowledged offer; a changed generation means that screen and
  // target may no longer exist.
  const uint32_t generation = Smos->generation;
  // A handler that links or pops has released what the rest of the chain would touch.
  auto moved = [&] { return Smos == nullptr || Smos->generation != generation; };
  int32_t result = 0;
  // The screen's proc gets the control as its node here, so it can act on a particular control's
  // message before the control does.
  if (offerProc(screenProc, target, msg, p1, p2, p3, &result)) return result;
  if (moved()) return 0;
  // For id -1 the target is the screen, so the steps below would offer its proc the same message
  // again.
  if (id == -1) {
    smOffer([&] { return DefaultScreenHandler(screen, msg, p1, p2, p3); }, &result);
    return result;
  }
  if (smMsgClass(msg) != SmMsgClass::System) {
    // Second offer to the screen's proc, now with the screen as the node. System messages skip it.
    if (offerProc(screenProc, screen, msg, p1, p2, p3, &result)) return result;
    if (moved()) return 0;
  }
  if (offerProc(smNodeProc(target), target, msg, p1, p2, p3, &result)) return result;
  if (moved()) return 0;
  if (offerProc(SM_GetSMPCallback(target->Type), target, msg, p1, p2, p3, &result)) return result;
  if (moved()) return 0;
  if (smOffer([&] { return DefaultScreenHandler(target, msg, p1, p2, p3); }, &result)) return result;
  return 0;
}

// Last in the chain, and the source of the built-in input behaviour. It returns 0 in all cases, so
// a caller learns that a message was taken from the acknowledgement alone.
int32_t DefaultScreenHandler(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  const SmMsgClass cls = smMsgClass(msg);
  if (cls != SmMsgClass::System && g_defaultHook != nullptr) g_defaultHook(node, msg, p1, p2, p3);
  if (cls != SmMsgClass::Input || Smos == nullptr || node == nullptr) return 0;
  switch (msg) {
    case SM_MSG_KILLFOCUS:
      SM_DLSetHighlighted(node, 0);
      break;
    case SM_MSG_SETFOCUS:
      SM_DLSetHighlighted(node, 1);
      break;
    case SM_MSG_CANCEL:
      // The screen at the bottom of the stack (index 0) has nothing to go back to, so Cancel
      // leaves it in place.
      if (Smos->top > 0) SM_GoBack();
      break;
    case SM_MSG_ACCEPT: {
      const _sm_link_block* links = smLinks(node);
      // Accept is claimed only when the node is linkable and names a nonzero screen; otherwise it
      // stays unacknowledged.
      if ((node->Flags & kSmLinkable) && links != nullptr && links->linkScreen != 0) {
        SM_AcknowledgeMsg();
        SM_ScreenLink(links->linkScreen);
      }
      break;
    }
    case SM_MSG_UP:
    case SM_MSG_DOWN:
    case SM_MSG_LEFT:
    case SM_MSG_RIGHT:
      // A direction message moves along the control links only when p2 is 1; with other values it
      // does nothing here.
      if (p2 == 1) HandleControlLink(msg);
      break;
    default:
      break;
  }
  return 0;
}

// Goes to the application, the top screen's proc, its controls if withTree is set, and finally the
// default handler, whose result is returned directly.
int32_t SendMessageToTopScreen(bool withTree, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  SmStackEntry* top = smTopEntry();
  if (top == nullptr) return 0;
  _smdlhdr* node = top->node;
  const uint32_t generation = Smos->generation;
  auto moved = [&] { return Smos == nullptr || Smos->generation != generation; };
  int32_t result = 0;
  if (offerApp(msg, p1, p2, p3, &result)) return result;
  if (moved() || node == nullptr) return 0;
  if (offerProc(smNodeProc(node), node, msg, p1, p2, p3, &result)) return result;
  if (moved()) return 0;
  if (withTree && smOffer([&] { return SendMessageToTreeBranch(node, msg, p1, p2, p3, 0); }, &result)) return result;
  if (moved()) return 0;
  return DefaultScreenHandler(node, msg, p1, p2, p3);
}

int32_t SendMessageToAllScreens(bool withTree, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  if (Smos == nullptr || Smos->top < 0) return 0;
  const uint32_t generation = Smos->generation;
  auto moved = [&] { return Smos == nullptr || Smos->generation != generation; };
  int32_t result = 0;
  if (offerApp(msg, p1, p2, p3, &result)) return result;
  if (moved()) return 0;
  // Runs from the top screen down to base, stopping at the first acknowledgement. A change of
  // generation ends the walk too, since entry and node may then be stale.
  for (int32_t i = Smos->top; i >= 0 && i >= Smos->base; --i) {
    SmStackEntry& entry = Smos->stack[i];
    _smdlhdr* node = entry.node;
    if (node == nullptr) continue;
    int32_t q1 = p1;
    // On leave and return messages each screen gets the bus address of its own stack entry's
    // params in place of the caller's p1.
    if (msg == SM_MSG_LEAVE || msg == SM_MSG_RETURN) q1 = static_cast<int32_t>(busAddr(entry.params));
    if (offerProc(smNodeProc(node), node, msg, q1, p2, p3, &result)) return result;
    if (moved()) return 0;
    if (withTree) {
      const int32_t forced = Smos->forcedScreen;
      Smos->forcedScreen = entry.id;
      const bool acked = smOffer([&] { return SendMessageToTreeBranch(node, msg, q1, p2, p3, 0); }, &result);
      if (Smos == nullptr) return 0;
      // Put back before either exit below, so that an acknowledged message or a screen change does
      // not leave forcedScreen pointing at this entry.
      Smos->forcedScreen = forced;
      if (acked) return result;
      if (moved()) return 0;
    }
    if (smOffer([&] { return DefaultScreenHandler(node, msg, q1, p2, p3); }, &result)) return result;
    if (moved()) return 0;
  }
  return 0;  // the default handler's
}

// Serves the later siblings first, then the children, then the node itself. For a screen whose
// children are A and B, where A has a child C, the order is B, C, A. The screen starts at depth 0
// and is not sent the message here, because the callers offer it to the screen's proc themselves.
int32_t SendMessageToTreeBranch(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3, int32_t depth) {
  if (node == nullptr || Smos == nullptr) return 0;
  const uint32_t generation = Smos->generation;
  auto moved = [&] { return Smos == nullptr || Smos->generation != generation; };
  int32_t result = 0;
  // Read before serving: a list box frees its own node when it is destroyed.
  _smdlhdr* next = smNext(node);
  _smdlhdr* children = smChildren(node);
  if (next != nullptr && smOffer([&] { return SendMessageToTreeBranch(next, msg, p1, p2, p3, depth + 1); }, &result))
    return result;
  if (moved()) return 0;
  if (children != nullptr &&
      smOffer([&] { return SendMessageToTreeBranch(children, msg, p1, p2, p3, depth + 1); }, &result))
    return result;
  if (moved()) return 0;
  // Nodes with ID -1 cannot be addressed, and types below kSmButton take no messages. Sync and
  // pointer messages also need the node's matching flag.
  if (depth > 0 && node->ID != -1 && node->Type >= kSmButton && (msg != SM_MSG_SYNC || (node->Flags & kSmWantsSync)) &&
      (msg != SM_MSG_POINTER || (node->Flags & kSmWantsPointer))) {
    return SM_SendMessage(node->ID, msg, p1, p2, p3);
  }
  return 0;
}

// Entry point that offers the message to the application, then hands it to HandleScreenMessage
// when direct, or to the top screen and its tree otherwise.
int32_t InterSystemMessage(bool direct, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  if (Smos == nullptr || Smos->top < 0) return 0;
  int32_t result = 0;
  if (offerApp(msg, p1, p2, p3, &result)) return result;
  // The application's callback may have emptied the stack or shut the manager down.
  if (Smos == nullptr || Smos->top < 0) return 0;
  if (direct) return HandleScreenMessage(msg, p1, p2, p3);
  if (msg == SM_MSG_SYNC) {
    p2 = smRunTimeMs();
    // Measured from lastSync, which this path leaves as it is, unlike HandleScreenMessage.
    p1 = p2 - Smos->lastSync;
  }
  return SendMessageToTopScreen(true, msg, p1, p2, p3);
}
