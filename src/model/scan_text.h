// The texts of a bus scan's findings, shared by the command-line tool and the scan dialog: a line
// setting as "19200 8E1 RTU" and an answer as "03: 0x1234 (4660)" or the list's status text.
#pragma once

#include <QString>

#include "engine/bus_scan.h"
#include "model/row_text.h"

namespace vx {

// "9600 8N1 RTU", "115200 8O2 ASCII"; "Modbus TCP" and "RTU over TCP" on a network.
QString ScanSettingText(const ScanSetting& s);

// The function read and what came back: "03: 0x1234 (4660)", or for an exception the text the
// list shows for that status ("03: 非法地址").
QString ScanAnswerText(const ScanSlave& s, TextFor For = TextFor::Record);

// "12.3 ms".
QString ScanTimeText(double ms);

}  // namespace vx
