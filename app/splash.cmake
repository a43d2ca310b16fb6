# The splash window and its picture and shape block, part of orvinta_app.
target_sources(orvinta_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/splash.h
  ${CMAKE_CURRENT_LIST_DIR}/splash.cpp)
target_link_libraries(orvinta_app PUBLIC orv_system)
qt_add_resources(orvinta_app "orvinta_splash"
  PREFIX "/splash"
  BASE "${CMAKE_CURRENT_LIST_DIR}/../resources/splash"
  FILES
    "${CMAKE_CURRENT_LIST_DIR}/../resources/splash/splash.png"
    "${CMAKE_CURRENT_LIST_DIR}/../resources/splash/splash.rgn")
