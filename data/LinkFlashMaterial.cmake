# Run as: cmake -DROOT=<program folder> -P LinkFlashMaterial.cmake
# The Flash wizard and the spot-the-difference game read the shipped material
# under folder and file names of their own. Each of them is a symbolic link to the one set of files the other
# wizards read, so the material exists once and is found under either name.
set(links
  "蒙板|Mask"
  "点缀|Embellishment"
  "文字特效|Text effects"
  "载入动画|Loading animation"
  "背景图|Background"
  "Background/动态背景|Dynamic"
  "片头动画|Start animation"
  "Start animation/JPEG动画示例1_128x128_1000.jpg|JPEG animation1_128x128_1000.jpg"
  "templet/增强型|Flash"
  "图标|Icon"
  "Icon/游戏.ico|Game.ico")
foreach(entry ${links})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 target)
  set(link "${ROOT}/${name}")
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" current)
    if(current STREQUAL target)
      continue()
    endif()
    file(REMOVE "${link}")
  elseif(IS_DIRECTORY "${link}")
    # A real folder left by an older build: kept when anything is in it.
    file(GLOB contents "${link}/*")
    if(contents)
      message(FATAL_ERROR "${link} is a folder with files; move them to ${target} and build again")
    endif()
    file(REMOVE_RECURSE "${link}")
  elseif(EXISTS "${link}")
    file(REMOVE "${link}")
  endif()
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endforeach()
