// The screen resource file's validator: everything the reader relies on,
// checked before it reads a byte through a table (docs/formats.md lists the
// rules). Screen blocks are walked as trees from their first node: every
// reference must land on a node of its block, no node is reached twice and
// each node's parent is the node whose child list holds it.
//
// Used by SM_InitResourcePtr and by qmbuild (writer and --check-exp). It
// only reads [file, file + size).
#pragma once

#include <cstdint>

struct SmCheckIssue {
  uint32_t offset;  // file offset of the offending field or record
  char reason[112];
};

constexpr int kSmCheckMaxIssues = 16;
struct SmCheckReport {
  int count;  // issues found (at most kSmCheckMaxIssues are kept)
  SmCheckIssue issues[kSmCheckMaxIssues];
};

// Whether the file is sound; the issues go to `report` when given.
bool SM_CheckResource(const uint8_t* file, uint32_t size, SmCheckReport* report);
