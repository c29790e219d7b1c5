# R7Net: requests, the answer parser and leaderboards, against real HTTP
# servers on loopback (cpp-httplib, run in-process).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

vantle_test(r7net_test SOURCES r7net_test.cpp LIBS r7net PkgConfig::HTTPLIB)
vantle_test(leaderboard_test SOURCES leaderboard_test.cpp LIBS r7net PkgConfig::HTTPLIB)
