# A game and two plug-ins built by another compiler: clang for the MSVC object convention, linked by
# lld-link with no C runtime and no Microsoft headers or libraries (import libraries come from the
# .def files in tests/msvc_abi through llvm-dlltool). The integration tests load them into the
# mingw-built host, for the target being configured: msvc_game.dll, gfx_msvc.dll and snd_msvc.dll
# in bin/.
find_program(KALDE_MSVC_CLANG NAMES clang clang-19 clang-18 clang-17 clang-16 clang-15 clang-14)
find_program(KALDE_LLD_LINK NAMES lld-link lld-link-19 lld-link-18 lld-link-17 lld-link-16 lld-link-15 lld-link-14)
find_program(KALDE_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-19 llvm-dlltool-18 llvm-dlltool-17 llvm-dlltool-16
  llvm-dlltool-15 llvm-dlltool-14)
if(NOT KALDE_MSVC_CLANG OR NOT KALDE_LLD_LINK OR NOT KALDE_LLVM_DLLTOOL)
  message(WARNING "clang, lld-link or llvm-dlltool missing (scripts/setup.sh installs them): "
    "the MSVC-convention game and plug-ins are not built")
  return()
endif()

if(KALDE_TARGET STREQUAL "win32")
  set(msvc_triple i686-pc-windows-msvc)
  set(msvc_machine x86)
  set(msvc_dlltool_flags -m i386 -k)
  set(msvc_strip_sizes OFF)
else()
  set(msvc_triple x86_64-pc-windows-msvc)
  set(msvc_machine x64)
  set(msvc_dlltool_flags -m i386:x86-64)
  set(msvc_strip_sizes ON)
endif()

set(msvc_source_dir ${CMAKE_SOURCE_DIR}/tests/msvc_abi)
set(msvc_work_dir ${CMAKE_BINARY_DIR}/msvc_abi)
file(MAKE_DIRECTORY ${msvc_work_dir})
file(GLOB msvc_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/include/kalde/*.h ${msvc_source_dir}/*.h)

# Import libraries. The .def files name the 32-bit stdcall form (CreateFileA@28); -k binds it to the
# plain export, and 64-bit has no decoration at all.
set(msvc_import_libraries "")
foreach(dll kernel32 user32)
  set(def ${msvc_work_dir}/${dll}.def)
  set(import_library ${msvc_work_dir}/${dll}.lib)
  add_custom_command(OUTPUT ${import_library}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${msvc_source_dir}/${dll}.def -DOUTPUT=${def} -DSTRIP_SIZES=${msvc_strip_sizes}
      -P ${CMAKE_SOURCE_DIR}/cmake/KaldeMsvcDef.cmake
    COMMAND ${KALDE_LLVM_DLLTOOL} ${msvc_dlltool_flags} -d ${def} -l ${import_library}
    DEPENDS ${msvc_source_dir}/${dll}.def ${CMAKE_SOURCE_DIR}/cmake/KaldeMsvcDef.cmake
    COMMENT "Import library ${dll}.lib (${msvc_triple})" VERBATIM)
  list(APPEND msvc_import_libraries ${import_library})
endforeach()

# Freestanding: no runtime, no exceptions, no type information, no stack probes (__chkstk), no
# guarded statics; no_crt.cpp supplies the few symbols the compiler still expects.
set(msvc_compile_flags --target=${msvc_triple} -ffreestanding -fms-extensions -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -mno-stack-arg-probe -O2 -std=c++17 -Wall -Wextra -Werror
  -I${CMAKE_SOURCE_DIR}/src/include -I${msvc_source_dir})
set(msvc_objects "")
foreach(name no_crt msvc_game msvc_render msvc_sound)
  set(object ${msvc_work_dir}/${name}.obj)
  add_custom_command(OUTPUT ${object}
    COMMAND ${KALDE_MSVC_CLANG} ${msvc_compile_flags} -c ${msvc_source_dir}/${name}.cpp -o ${object}
    DEPENDS ${msvc_source_dir}/${name}.cpp ${msvc_headers}
    COMMENT "Compiling ${name}.cpp for ${msvc_triple}" VERBATIM)
endforeach()

# kalde_msvc_library(DLL SOURCE IMPORTS...)
set(msvc_libraries "")
function(kalde_msvc_library dll source)
  set(output ${CMAKE_BINARY_DIR}/bin/${dll})
  set(libraries "")
  foreach(import ${ARGN})
    list(APPEND libraries ${msvc_work_dir}/${import}.lib)
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${KALDE_LLD_LINK} /nologo /dll /noentry /nodefaultlib /machine:${msvc_machine} /out:${output}
      /implib:${msvc_work_dir}/${dll}.lib ${msvc_work_dir}/${source}.obj ${msvc_work_dir}/no_crt.obj ${libraries}
    DEPENDS ${msvc_work_dir}/${source}.obj ${msvc_work_dir}/no_crt.obj ${libraries}
    COMMENT "Linking ${dll} (${msvc_triple})" VERBATIM)
  set(msvc_libraries ${msvc_libraries} ${output} PARENT_SCOPE)
endfunction()

kalde_msvc_library(msvc_game.dll msvc_game kernel32 user32)
kalde_msvc_library(gfx_msvc.dll msvc_render kernel32)
kalde_msvc_library(snd_msvc.dll msvc_sound kernel32)
add_custom_target(kalde_msvc_abi ALL DEPENDS ${msvc_libraries})
if(TARGET kalde_integration_tests)
  add_dependencies(kalde_integration_tests kalde_msvc_abi)
endif()
