# Writes a C++ source that holds the wallet page and its script as NUL-terminated byte arrays, so
# that the program carries both and never reads them from a path at run time. A script that was
# not bundled is embedded as the empty text; the page then says that the wallet client could not
# load.
function(bytes_of file out)
  if(EXISTS ${file})
    file(READ ${file} hex HEX)
  else()
    set(hex "")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  # Lines of 32 bytes keep the generated file readable in a diff or a debugger.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" hex "${hex}")
  set(${out} "${hex}0x00" PARENT_SCOPE)
endfunction()

bytes_of(${PAGE} page)
bytes_of(${SCRIPT} script)
file(WRITE ${OUTPUT}.part
  "// Generated from the wallet page and its bundled script; do not edit.\n"
  "#include \"app/crypto/wallet_page.hpp\"\n\n"
  "namespace app::crypto::wallet_page {\n"
  "namespace {\n"
  "constexpr unsigned char pageBytes[] = {\n${page}};\n"
  "constexpr unsigned char scriptBytes[] = {\n${script}};\n"
  "} // namespace\n\n"
  "const char* page() { return reinterpret_cast<const char*>(pageBytes); }\n"
  "const char* script() { return reinterpret_cast<const char*>(scriptBytes); }\n"
  "} // namespace app::crypto::wallet_page\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
