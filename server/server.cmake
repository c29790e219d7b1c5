# The self-hostable leaderboard server: everything but main() is a library,
# so the tests drive the protocol, the stores and the HTTP service directly.
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
# libpq itself, for reading connection URIs as it does.
pkg_check_modules(PQ REQUIRED IMPORTED_TARGET libpq)
find_package(Threads REQUIRED)
find_package(nlohmann_json REQUIRED)
# Boost.Beast and Asio are header-only.
find_package(Boost 1.74 REQUIRED)

add_library(vantle_server STATIC
  ${CMAKE_CURRENT_LIST_DIR}/answer_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deadline_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rate_limit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_postgres.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_sqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker_pool.cpp)
target_link_libraries(vantle_server PUBLIC
  Boost::headers PkgConfig::SQLITE PkgConfig::PQXX PkgConfig::PQ Threads::Threads)
target_link_libraries(vantle_server PRIVATE nlohmann_json::nlohmann_json)

add_executable(vantle-server ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vantle-server PRIVATE vantle_server)
# An answer is often built on the version or committing thread and freed on
# the I/O thread that wrote it: glibc's allocator makes those threads queue
# on each other's arena locks, jemalloc's thread caches do not, and the
# server answers markedly more queries a second. The sanitizers bring their
# own allocator, so their builds keep the system's.
if(NOT VANTLE_SANITIZE)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
  target_link_libraries(vantle-server PRIVATE -Wl,--push-state,--no-as-needed PkgConfig::JEMALLOC
                        -Wl,--pop-state)
endif()
install(TARGETS vantle-server DESTINATION bin COMPONENT server)
