# The PostgreSQL back end's tests against a throwaway cluster: pg_cluster.sh
# starts it before the first test that needs it (ctest fixture "pg_cluster")
# and removes it after the last, whether they passed or not. The cluster
# listens on a Unix socket only, in a folder of this build tree's own (under
# /tmp: a socket's path must stay short); the tests find it through
# TARNWICK_TEST_PG_URL.
if(NOT TARNWICK_SERVER_POSTGRESQL)
  return()
endif()
find_package(PostgreSQL REQUIRED)

string(MD5 _tarnwick_pg_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_tarnwick_pg_hash}" 0 12 _tarnwick_pg_hash)
set(TARNWICK_PG_DIR "/tmp/tarnwick-pg-${_tarnwick_pg_hash}")
# Any port: without TCP it only names the socket file in that folder.
math(EXPR TARNWICK_PG_PORT "20000 + 0x${_tarnwick_pg_hash} % 20000")
set(TARNWICK_PG_URL "postgresql:///tarnwick?host=${TARNWICK_PG_DIR}/socket&port=${TARNWICK_PG_PORT}&user=postgres")

add_test(NAME pg_cluster_start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pg_cluster.sh start ${TARNWICK_PG_DIR} ${TARNWICK_PG_PORT})
set_tests_properties(pg_cluster_start PROPERTIES FIXTURES_SETUP pg_cluster TIMEOUT 120)
add_test(NAME pg_cluster_stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pg_cluster.sh stop ${TARNWICK_PG_DIR})
set_tests_properties(pg_cluster_stop PROPERTIES FIXTURES_CLEANUP pg_cluster TIMEOUT 60)

add_executable(tarnwick_server_pg_tests
  store_pg_test.cpp
  $<TARGET_OBJECTS:tarnwick_store_conformance>
)
target_include_directories(tarnwick_server_pg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/server)
target_link_libraries(tarnwick_server_pg_tests PRIVATE tarnwick_store PostgreSQL::PostgreSQL GTest::gtest GTest::gtest_main)
gtest_discover_tests(tarnwick_server_pg_tests DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED pg_cluster ENVIRONMENT "TARNWICK_TEST_PG_URL=${TARNWICK_PG_URL}")

# Two real servers on one database.
add_executable(tarnwick_server_pg_process_tests pg_process_test.cpp $<TARGET_OBJECTS:tarnwick_test_submission>)
target_include_directories(tarnwick_server_pg_process_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tarnwick_server_pg_process_tests PRIVATE
  TARNWICK_SERVER_BINARY="$<TARGET_FILE:tarnwick-server>" TARNWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(tarnwick_server_pg_process_tests PRIVATE tarnwick_service PkgConfig::HTTPLIB PostgreSQL::PostgreSQL
  GTest::gtest GTest::gtest_main)
add_dependencies(tarnwick_server_pg_process_tests tarnwick-server)
gtest_discover_tests(tarnwick_server_pg_process_tests DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED pg_cluster TIMEOUT 180 ENVIRONMENT "TARNWICK_TEST_PG_URL=${TARNWICK_PG_URL}")
