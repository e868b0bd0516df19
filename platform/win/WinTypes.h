#pragma once
// The integer types and result codes of the Windows calls the program was written against, shared by
// every stand-in of this folder so that code keeps testing the results it always tested.

#include <QtGlobal>

using DWORD = quint32;
using LONG = qint32;

// The plain file attribute and the normal window state: one constant for both, as the run time has it.
constexpr int vbNormal = 0;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;
