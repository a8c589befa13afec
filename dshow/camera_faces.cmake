# Writes the forwarding faces of the camera's interfaces from their declarations in include/orvex/icam.h, so that the
# filter and its pins answer every slot of the camera's order, in that order, without a list kept by hand.
#
# Each interface NAME becomes a macro ORVEX_FACE_NAME that defines, inside a class, one override per operation. The class
# gives `FaceTarget<Interface>()`: the camera's interface, or null.

set(ICAM_HEADER ${PROJECT_SOURCE_DIR}/include/orvex/icam.h)
set(FACES_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/dshow/camera_faces.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ICAM_HEADER} ${CMAKE_CURRENT_LIST_FILE})

# The interfaces that the filter forwards.
set(FACE_INTERFACES ICam IStillImage IInternal ISerialNumber IVersion IPreset IST4)
# The face of ICam ends with this operation: starting, stopping and pulling are the pins' own business.
set(FACE_LAST_ICAM put_Binning)
# Read-only queries after it that the settings pages need.
set(FACE_QUERIES query_Capability query_Model get_DeviceValue)
# Operations that refuse a null first argument, or a null first or second one, before they look for the camera.
set(FACE_GUARD_FIRST
    get_AutoExpoEnable get_AutoExpoTarget put_AuxRect get_AuxRect get_PipelineFlag get_VignetEnable get_VignetAmount
    get_VignetMidPoint put_WhiteBalanceGain get_WhiteBalanceGain get_Hue get_Saturation get_Brightness get_ExpoTime
    get_ExpoAGain get_Contrast get_Gamma get_Chrome get_VFlip get_HFlip get_Speed get_HZ get_Mode put_AWBAuxRect
    get_AWBAuxRect put_AEAuxRect get_AEAuxRect get_RealExpoTime)
set(FACE_GUARD_BOTH put_LevelRange get_LevelRange get_TempTint)
# Operations that give a number, not a status: 0 without the camera's interface.
set(FACE_COUNTS get_StillResolutionNumber get_DefaultFrameRate get_ResFrameRate)

file(READ ${ICAM_HEADER} header)
# One declaration a line, comments gone.
string(REGEX REPLACE "//[^\n]*" "" header "${header}")
string(REGEX REPLACE "\n[ ]*" " " header "${header}")
string(REPLACE ";" "\n" header "${header}")

set(output "// Written by dshow/camera_faces.cmake from include/orvex/icam.h. Do not edit.\n")
foreach(interface IN LISTS FACE_INTERFACES)
  string(REGEX MATCH "class ${interface} : public IObject {.*protected: *~${interface}\\(" body "${header}")
  if(NOT body)
    message(FATAL_ERROR "camera_faces: no interface ${interface} in icam.h")
  endif()
  string(REGEX MATCHALL "virtual [^\n]*= 0" declarations "${body}")
  set(forwarding ON)
  string(APPEND output "#define ORVEX_FACE_${interface}")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "virtual (.*[^ ]) *= 0" "\\1" declaration "${declaration}")
    if(NOT declaration MATCHES "^(.*[ *])([A-Za-z_0-9]+)\\((.*)\\)$")
      message(FATAL_ERROR "camera_faces: cannot read '${declaration}'")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" result)
    set(name ${CMAKE_MATCH_2})
    set(parameters "${CMAKE_MATCH_3}")
    # The argument names, and the parameters marked unused for operations that do not forward.
    set(arguments "")
    set(unused "")
    if(parameters)
      string(REPLACE "," ";" parameterList "${parameters}")
      foreach(parameter IN LISTS parameterList)
        string(STRIP "${parameter}" parameter)
        string(REGEX MATCH "([A-Za-z_0-9]+)(\\[[A-Za-z_0-9]*\\])?$" found "${parameter}")
        list(APPEND arguments ${CMAKE_MATCH_1})
        list(APPEND unused "[[maybe_unused]] ${parameter}")
      endforeach()
    endif()
    list(LENGTH arguments count)
    list(JOIN arguments ", " argumentText)
    list(JOIN unused ", " unusedText)
    if(result STREQUAL "void")
      set(absent "return")
    elseif(result MATCHES "\\*$")
      set(absent "return nullptr")
    elseif(name IN_LIST FACE_COUNTS)
      set(absent "return 0")
    else()
      set(absent "return E_UNEXPECTED")
    endif()
    if(NOT forwarding AND NOT name IN_LIST FACE_QUERIES)
      if(absent STREQUAL "return E_UNEXPECTED")
        set(absent "return E_NOTIMPL")
      endif()
      string(APPEND output " \\\n  ${result} ${name}(${unusedText}) override { ${absent}; }")
      continue()
    endif()
    set(guard "")
    if(count GREATER 0)
      list(GET arguments 0 first)
    endif()
    if(name IN_LIST FACE_GUARD_FIRST)
      set(guard "if (!${first}) return E_POINTER; ")
    elseif(name IN_LIST FACE_GUARD_BOTH)
      list(GET arguments 1 second)
      set(guard "if (!${first} || !${second}) return E_POINTER; ")
    endif()
    string(APPEND output " \\\n  ${result} ${name}(${parameters}) override {"
           " ${guard}${interface}* forwardee = this->template FaceTarget<${interface}>();"
           " if (!forwardee) ${absent}; return forwardee->${name}(${argumentText}); }")
    if(interface STREQUAL "ICam" AND name STREQUAL FACE_LAST_ICAM)
      set(forwarding OFF)
    endif()
  endforeach()
  string(APPEND output "\n\n")
endforeach()

file(CONFIGURE OUTPUT ${FACES_OUTPUT} CONTENT "${output}" @ONLY)
