// The pad and multitap libraries' call log, for tests.
//
// Every libpad and libmtap entry point reports one line, with its arguments
// and result, to the sink a test installs; without a sink nothing is
// recorded. Lines:
//   "pad init <result>", "pad portopen <port> <slot> <result>",
//   "pad getstate <port> <slot> <state>", "pad read <port> <slot> <result>",
//   "pad infomode <port> <slot> <term> <offs> <result>",
//   "pad setmainmode <port> <slot> <offs> <lock> <result>",
//   "pad infoact <port> <slot> <actno> <term> <result>",
//   "pad setactalign <port> <slot> <result>", "pad setactdirect <port> <slot> <result>",
//   "pad infopressmode <port> <slot> <result>", "pad enterpressmode <port> <slot> <result>",
//   "mtap init <result>", "mtap portopen <port> <result>", "mtap getconnection <port> <result>".
#pragma once

#include "platform/kernel/call_log.h"

using PadLogSink = CallLogSink;

// Installs the sink (null stops the log).
void padSetLogSink(PadLogSink sink, void* user);
// Formats one line and hands it to the sink, when one is installed.
void padLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
