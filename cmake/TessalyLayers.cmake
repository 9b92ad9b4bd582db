# Which room of the program may use which, checked on every configure: a source file that
# includes a header of a room it may not use stops the build here, so that the rooms keep
# depending one way. The library targets follow the same lines (see document/CMakeLists.txt).
#
# Rooms of document/: its own files (what the families share, and the loader on top of them) and
# one folder per format family. A family may use the shared files and the families listed for it;
# only the loader and the reader, which hands documents to the loader, may use every family.
set(TESSALY_DOCUMENT_FAMILIES web mail ocr pdf office rtf archive)
set(TESSALY_FAMILY_USES_web "")
set(TESSALY_FAMILY_USES_mail web)
set(TESSALY_FAMILY_USES_ocr "")
set(TESSALY_FAMILY_USES_pdf ocr)
set(TESSALY_FAMILY_USES_office "")
set(TESSALY_FAMILY_USES_rtf "")
set(TESSALY_FAMILY_USES_archive "")
# The shared files of document/ that the families build on; the rest of document/ is the loader.
set(TESSALY_DOCUMENT_SHARED
  document_text.h file_descriptor.h file_reader.h folder_walk.h helper_reservation.h load_options.h
  page_text.h reader_text.h text_encoding.h unpack_budget.h)

function(tessaly_check_layers)
  file(GLOB_RECURSE sources RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/*.h ${PROJECT_SOURCE_DIR}/*.inc)
  set(violations "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^(build|tests|bench)[^/]*/")
      continue() # tests and benchmarks reach into any room they measure
    endif()
    file(STRINGS ${PROJECT_SOURCE_DIR}/${source} includes REGEX "^#include \"document/")
    if(NOT includes)
      continue()
    endif()
    # The room of the including file and the families it may use.
    if(source MATCHES "^document/([a-z]+)/")
      set(room ${CMAKE_MATCH_1})
      set(allowed ${room} ${TESSALY_FAMILY_USES_${room}})
      set(sharedOnly TRUE)
    elseif(source MATCHES "^document/")
      get_filename_component(name ${source} NAME_WE)
      if("${name}.h" IN_LIST TESSALY_DOCUMENT_SHARED)
        set(room "document (shared)")
        set(allowed "")
        set(sharedOnly TRUE)
      else()
        set(room "document (loader)")
        set(allowed ${TESSALY_DOCUMENT_FAMILIES})
        set(sharedOnly FALSE)
      endif()
    elseif(source MATCHES "^reader/")
      set(room reader)
      set(allowed ${TESSALY_DOCUMENT_FAMILIES})
      set(sharedOnly FALSE)
    else()
      string(REGEX MATCH "^[^/]+" room ${source})
      set(allowed "")
      set(sharedOnly FALSE) # the rest of the program uses the loader and the shared files
    endif()
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"document/([^\"]+)\"" header ${line})
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "^([a-z]+)/")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed)
          list(APPEND violations "${source} (${room}) includes document/${header}")
        endif()
      elseif(sharedOnly AND NOT header IN_LIST TESSALY_DOCUMENT_SHARED)
        list(APPEND violations "${source} (${room}) includes the loader's document/${header}")
      endif()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes that go against the rooms' order:\n  ${text}")
  endif()
endfunction()

tessaly_check_layers()
