# The screen images: text grids under art/, checked and compiled into constant
# data at build time by the imagegen tool (see README.md).
set(APPGEN_IMAGES_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(appgen_imagegen ${APPGEN_IMAGES_DIR}/tools/imagegen.cpp)

# In the order the program stores them.
set(APPGEN_IMAGE_FILES
  ${APPGEN_IMAGES_DIR}/art/menu.art
  ${APPGEN_IMAGES_DIR}/art/personal.art
  ${APPGEN_IMAGES_DIR}/art/musician.art
  ${APPGEN_IMAGES_DIR}/art/artist.art
  ${APPGEN_IMAGES_DIR}/art/coder.art
  ${APPGEN_IMAGES_DIR}/art/other.art
  ${APPGEN_IMAGES_DIR}/art/essay.art
  ${APPGEN_IMAGES_DIR}/art/info.art
  ${APPGEN_IMAGES_DIR}/art/thanks.art)
file(GLOB APPGEN_ART_FILES CONFIGURE_DEPENDS ${APPGEN_IMAGES_DIR}/art/*.art)

set(APPGEN_IMAGES_SOURCE ${CMAKE_BINARY_DIR}/generated/images/screen_images.cpp)
add_custom_command(
  OUTPUT ${APPGEN_IMAGES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/images
  COMMAND appgen_imagegen --output ${APPGEN_IMAGES_SOURCE} ${APPGEN_IMAGE_FILES}
  DEPENDS appgen_imagegen ${APPGEN_ART_FILES}
  COMMENT "Compiling the screen images"
  VERBATIM)
appgen_layer_library(images ${APPGEN_IMAGES_SOURCE})

# Print an image in the terminal: make show-image IMAGE=menu (from the build dir).
foreach(art ${APPGEN_IMAGE_FILES})
  get_filename_component(name ${art} NAME_WE)
  add_custom_target(show-image-${name}
    COMMAND appgen_imagegen --show ${art}
    USES_TERMINAL VERBATIM)
endforeach()

# The image tests also run the tool on broken grids.
function(appgen_images_test_hook)
  if(TARGET test_images)
    target_compile_definitions(test_images PRIVATE
      APPGEN_IMAGEGEN="$<TARGET_FILE:appgen_imagegen>"
      APPGEN_ART_DIR="${APPGEN_IMAGES_DIR}/art")
    add_dependencies(test_images appgen_imagegen)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL appgen_images_test_hook)
