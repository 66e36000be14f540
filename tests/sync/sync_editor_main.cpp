// driftwane-sync-editor: the editor stand-in as a program, driven one command per line on standard
// input by the end-to-end tests; answers each with one line, "ok ..." or "fail ...".
//   listen PORT             (0: a free port; answers "ok PORT")
//   accept MS               wait for the production to connect and greet
//   track NAME MS           wait until the production asks for NAME; answers its number
//   key NAME ROW VALUE TYPE (TYPE: step, linear, smooth, ramp)
//   delete NAME ROW | row ROW | pause 0|1 | save | drop
//   wait-row MIN MAX MS     wait for a row report in MIN..MAX; answers the row
//   rows MS                 every row reported in the next MS milliseconds; answers them
//   quit
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "editor_stand_in.h"

namespace {

bool key_type(const std::string& name, SyncKeyType* type) {
    static const char* const names[] = {"step", "linear", "smooth", "ramp"};
    for (int i = 0; i < 4; ++i)
        if (name == names[i]) {
            *type = static_cast<SyncKeyType>(i);
            return true;
        }
    return false;
}

int track_number(EditorStandIn& e, const std::string& name) { return editor_wait_track(e, name, 0); }

std::string run(EditorStandIn& e, std::istringstream& in, const std::string& command) {
    auto answer = [](bool ok, const std::string& what = "") { return std::string(ok ? "ok" : "fail") + (what.empty() ? "" : " " + what); };
    if (command == "listen") {
        int port = 0;
        in >> port;
        std::string error;
        if (!editor_listen(e, static_cast<uint16_t>(port), &error)) return answer(false, error);
        return answer(true, std::to_string(e.port));
    }
    if (command == "accept") {
        int ms = 0;
        in >> ms;
        return answer(editor_accept(e, ms));
    }
    if (command == "track") {
        std::string name;
        int ms = 0;
        in >> name >> ms;
        const int n = editor_wait_track(e, name, ms);
        return answer(n >= 0, std::to_string(n));
    }
    if (command == "key") {
        std::string name, type_name;
        SyncKey key;
        in >> name >> key.row >> key.value >> type_name;
        const int n = track_number(e, name);
        if (n < 0 || !key_type(type_name, &key.type)) return answer(false, "no such track or type");
        return answer(editor_set_key(e, n, key));
    }
    if (command == "delete") {
        std::string name;
        int32_t row = 0;
        in >> name >> row;
        const int n = track_number(e, name);
        return answer(n >= 0 && editor_delete_key(e, n, row));
    }
    if (command == "row") {
        int32_t row = 0;
        in >> row;
        e.rows.clear();
        return answer(editor_set_row(e, row));
    }
    if (command == "pause") {
        int flag = 0;
        in >> flag;
        return answer(editor_pause(e, flag != 0));
    }
    if (command == "save") return answer(editor_save(e));
    if (command == "drop") {
        editor_drop_demo(e);
        return answer(true);
    }
    if (command == "wait-row") {
        int32_t low = 0, high = 0;
        int ms = 0;
        in >> low >> high >> ms;
        e.rows.clear();
        const bool found = editor_wait_row(e, low, high, ms);
        return answer(found, found ? std::to_string(e.rows.back()) : "");
    }
    if (command == "rows") {
        int ms = 0;
        in >> ms;
        e.rows.clear();
        editor_wait_row(e, 1, 0, ms);  // an empty range: collects for the whole time
        std::string list;
        for (int32_t row : e.rows) {
            if (!list.empty()) list += ' ';
            list += std::to_string(row);
        }
        return answer(true, list);
    }
    return answer(false, "unknown command " + command);
}

}  // namespace

int main() {
    EditorStandIn editor;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command.empty()) continue;
        if (command == "quit") break;
        std::cout << run(editor, in, command) << std::endl;
    }
    editor_close(editor);
    return 0;
}
