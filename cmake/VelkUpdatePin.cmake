# The installer's signer root is pinned by its SHA-1 thumbprint; an empty or malformed pin
# would let an installer signed by any trusted authority through, so the build refuses it.
function(velk_require_thumbprint value)
  string(LENGTH "${value}" length)
  if(NOT length EQUAL 40 OR NOT value MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "VELK_UPDATE_ROOT_THUMBPRINT must be 40 hexadecimal digits, got '${value}'")
  endif()
endfunction()
