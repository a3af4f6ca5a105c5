# Runs morvik with no display and checks its exit status and what it prints.
#   cmake -DMORVIK=path/to/morvik -P commandline.cmake
set(failures 0)

# expect(<status> <stdout regex> <stderr regex> args...), in the environment expect_env (NAME=VALUE...)
# adds when set.
function(expect status out_re err_re)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                ${expect_env} "${MORVIK}" ${ARGN}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
    set(problems "")
    if(NOT rc STREQUAL status)
        string(APPEND problems " exit status ${rc}, wanted ${status};")
    endif()
    if(NOT out MATCHES "${out_re}")
        string(APPEND problems " stdout does not match '${out_re}';")
    endif()
    if(NOT err MATCHES "${err_re}")
        string(APPEND problems " stderr does not match '${err_re}';")
    endif()
    if(problems)
        string(JOIN " " shown ${ARGN})
        message(SEND_ERROR "morvik ${shown}:${problems}\n--- stdout:\n${out}--- stderr:\n${err}")
    endif()
endfunction()

set(one_line "^morvik: [^\n]+\n$")

expect(0 "^morvik [0-9]+\\.[0-9]+\\.[0-9]+\n$" "^$" --version)
expect(0 "^Usage: morvik .*--port <PATH>.*--simulate" "^$" --help)
expect(2 "^$" "^morvik: [^\n]*'bogus'[^\n]*\n$" --bogus)
expect(2 "^$" "^morvik: [^\n]*'bogus'[^\n]*\n$" --version --bogus)
expect(2 "^$" "${one_line}" --port)
# The status page's address is read before any window: a port out of range, an IPv6 address
# without brackets.
expect(2 "^$" "^morvik: --serve: [^\n]*65536\n$" --serve 65536)
expect(2 "^$" "^morvik: --serve: [^\n]*\\[ADDRESS\\]:PORT\n$" --serve ::1:8080)
# A name for the page goes with the page.
expect(2 "^$" "^morvik: [^\n]*--serve-host[^\n]*\n$" --serve-host bench-7.lab.example)
# A planned time that is not a duration is refused before any window, in one line.
expect(2 "^$" "^morvik: --duration: [^\n]*72x[^\n]*\n$" --duration 72x)
expect(2 "^$" "^morvik: --duration: [^\n]*0h[^\n]*\n$" --duration 0h)
expect(2 "^$" "${one_line}" --duration)
# Windows has a display always, and port names (COM7) that are not files.
if(NOT CMAKE_HOST_WIN32)
    expect(2 "^$" "^morvik: [^\n]*/no/such/port\n$" --port /no/such/port)
    # A move file that is not there is refused before a display is looked for.
    expect(2 "^$" "^morvik: [^\n]*/no/such/run.csv\n$" --stats /no/such/run.csv)
    # Nothing wrong with the arguments: only the missing display stops it.
    expect(1 "^$" "^morvik: [^\n]*display[^\n]*\n$")
    expect(1 "^$" "^morvik: [^\n]*display[^\n]*\n$" --duration 72h)
    # A criteria file is read before the display is looked for: a bad one ends it in one line.
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/commandline-criteria")
    file(MAKE_DIRECTORY "${dir}")
    file(WRITE "${dir}/good.json" "{\"default\": {\"median_max_s\": 1.5}}")
    file(WRITE "${dir}/negative.json" "{\"default\": {\"median_max_s\": -1}}")
    file(WRITE "${dir}/broken.json" "{\"default\": ")
    expect(2 "^$" "^morvik: [^\n]*/no/such/criteria.json\n$" --criteria /no/such/criteria.json)
    expect(2 "^$" "^morvik: [^\n]*negative.json: [^\n]*median_max_s[^\n]*\n$" --criteria "${dir}/negative.json")
    expect(2 "^$" "^morvik: [^\n]*broken.json: [^\n]*JSON[^\n]*\n$" --criteria "${dir}/broken.json")
    expect(2 "^$" "${one_line}" --criteria)
    expect(1 "^$" "^morvik: [^\n]*display[^\n]*\n$" --criteria "${dir}/good.json")

    # A device's history as CSV, with no window: a unit's runs only, a broken record left out and
    # named on stderr with why.
    set(hdir "${CMAKE_CURRENT_BINARY_DIR}/commandline-history")
    file(REMOVE_RECURSE "${hdir}")
    file(MAKE_DIRECTORY "${hdir}")
    file(WRITE "${hdir}/a.json" "{\"log\": \"M1.TXT\", \"device_id\": \"U7\", \"rows\": [{\"name\": \"1원점\", \"count\": 5, \"median_s\": 1.0, \"p99_s\": 1.25}]}")
    file(WRITE "${hdir}/b.json" "{\"log\": \"M2.TXT\", \"device_id\": \"U9\", \"rows\": [{\"name\": \"2원점\", \"count\": 5, \"median_s\": 2.0, \"p99_s\": 2.5}]}")
    file(WRITE "${hdir}/c.json" "{\"log\": ")
    expect(0 "^$" "^morvik: [^\n]*/c\\.json: JSON이 아닙니다\n$" --history "${hdir}" --device-id U7 --csv "${hdir}/trend.csv")
    file(READ "${hdir}/trend.csv" trend)
    if(NOT trend MATCHES ",M1\\.TXT,U7,1원점,1\\.000,1\\.250,," OR trend MATCHES "U9")
        message(SEND_ERROR "--history --csv wrote:\n${trend}")
    endif()
    # An existing file is replaced only with --force, and never through a symbolic link.
    file(WRITE "${hdir}/notes.txt" "the operator's notes\n")
    file(CREATE_LINK "${hdir}/notes.txt" "${hdir}/link.csv" SYMBOLIC)
    expect(2 "^$" "^morvik: [^\n]*/c\\.json: JSON이 아닙니다\nmorvik: [^\n]*trend.csv: [^\n]*덮어쓰지 않습니다\n$" --history "${hdir}" --csv "${hdir}/trend.csv")
    expect(2 "^$" "^morvik: [^\n]*/c\\.json: JSON이 아닙니다\nmorvik: [^\n]*notes.txt: [^\n]*덮어쓰지 않습니다\n$" --history "${hdir}" --csv "${hdir}/notes.txt")
    expect(0 "^$" "^morvik: [^\n]*/c\\.json: JSON이 아닙니다\n$" --history "${hdir}" --csv "${hdir}/trend.csv" --force)
    expect(2 "^$" "^morvik: [^\n]*/c\\.json: JSON이 아닙니다\nmorvik: [^\n]*link.csv: [^\n]*심볼릭 링크[^\n]*\n$" --history "${hdir}" --csv "${hdir}/link.csv" --force)
    expect(2 "^$" "^morvik: --force [^\n]*\n$" --force)
    file(READ "${hdir}/notes.txt" notes)
    file(READ "${hdir}/trend.csv" trend)
    if(NOT notes STREQUAL "the operator's notes\n" OR NOT trend MATCHES "U9")
        message(SEND_ERROR "--csv wrote over the notes or not over the trend:\n${notes}\n${trend}")
    endif()
    # A record whose start has no offset is read in this machine's zone, and stdout says so once.
    set(zdir "${CMAKE_CURRENT_BINARY_DIR}/commandline-history-zone")
    file(REMOVE_RECURSE "${zdir}")
    file(MAKE_DIRECTORY "${zdir}")
    file(WRITE "${zdir}/old.json" "{\"log\": \"M3.TXT\", \"started\": \"2026-12-16T07:09:07\", \"rows\": []}")
    file(WRITE "${zdir}/new.json" "{\"log\": \"M4.TXT\", \"started\": \"2026-12-17T07:09:07+09:00\", \"rows\": []}")
    set(expect_env TZ=Asia/Seoul)
    expect(0 "^[^\n]*/old\\.json: 파일에 시간대가 없어 이 컴퓨터의 시간대\\(UTC\\+09:00\\)로 읽음\n$" "^$"
           --history "${zdir}" --csv "${zdir}/trend.csv")
    unset(expect_env)
    expect(2 "^$" "^morvik: [^\n]*needs the folder[^\n]*\n$" --history --csv "${hdir}/trend.csv")
    expect(2 "^$" "^morvik: [^\n]*/no/such/folder\n$" --history /no/such/folder --csv "${hdir}/trend.csv")

    # A token file others may read, or one without a token, is refused in one line that names it;
    # a missing one is made, readable by its owner only.
    set(tokens "${CMAKE_CURRENT_BINARY_DIR}/commandline-tokens")
    file(REMOVE_RECURSE "${tokens}")
    file(MAKE_DIRECTORY "${tokens}")
    file(WRITE "${tokens}/open.token" "0123456789abcdef0123456789abcdef\n")
    file(CHMOD "${tokens}/open.token" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
    file(WRITE "${tokens}/junk.token" "not a token at all\n")
    file(CHMOD "${tokens}/junk.token" PERMISSIONS OWNER_READ OWNER_WRITE)
    expect(2 "^$" "^morvik: [^\n]*open.token[^\n]*\n$" --serve 8080 --serve-token-file "${tokens}/open.token")
    expect(2 "^$" "^morvik: [^\n]*junk.token[^\n]*\n$" --serve 8080 --serve-token-file "${tokens}/junk.token")
    expect(2 "^$" "${one_line}" --serve-token-file "${tokens}/new.token")
    expect(2 "^$" "${one_line}" --serve 8080 --serve-cert "${tokens}/cert.pem")
    expect(1 "^$" "^morvik: [^\n]*display[^\n]*\n$" --serve 8080 --serve-token-file "${tokens}/new.token")
    file(READ "${tokens}/new.token" made)
    string(LENGTH "${made}" length)
    if(NOT made MATCHES "^[0-9a-f]+\n$" OR NOT length EQUAL 33)
        message(SEND_ERROR "the token file made holds '${made}', not a new token")
    endif()
    execute_process(COMMAND stat -c %a "${tokens}/new.token" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "600")
        message(SEND_ERROR "the token file made has mode ${mode}, not 600")
    endif()
endif()
