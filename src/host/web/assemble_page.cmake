# Puts the page's script and the program into the page template: one self-contained file.
# The program's WebAssembly (a base64 data URL inside the single-file build) is taken out
# of its script and put into an element of its own, which page.js compiles.
# cmake -DTEMPLATE=page.html -DPAGE_SCRIPT=page.js -DPROGRAM_SCRIPT=ktd-web.js -DOUT=x.html -P this
file(READ ${TEMPLATE} page)
file(READ ${PAGE_SCRIPT} page_script)
file(READ ${PROGRAM_SCRIPT} program_script)

set(wasm_url "wasmBinaryFile=\"data:application/octet-stream;base64,")
string(FIND "${program_script}" "${wasm_url}" at)
if(at LESS 0)
  message(FATAL_ERROR "${PROGRAM_SCRIPT}: no WebAssembly data URL in it")
endif()
string(LENGTH "${wasm_url}" url_length)
math(EXPR wasm_at "${at} + ${url_length}")
string(SUBSTRING "${program_script}" ${wasm_at} -1 rest)
string(FIND "${rest}" "\"" wasm_length)
string(SUBSTRING "${rest}" 0 ${wasm_length} program_wasm)
string(SUBSTRING "${rest}" ${wasm_length} -1 rest)
string(SUBSTRING "${program_script}" 0 ${at} head)
# Never fetched: page.js hands the program its compiled module (Module.instantiateWasm).
set(program_script "${head}wasmBinaryFile=\"ktd-web.wasm${rest}")
unset(rest)
unset(head)

foreach(part page_script program_script)
  # Inside a script element, "</script" would end it; in JavaScript "<\/" is the same text.
  string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()
string(REPLACE "/*PAGE_SCRIPT*/" "${page_script}" page "${page}")
string(REPLACE "/*PROGRAM_SCRIPT*/" "${program_script}" page "${page}")
string(REPLACE "/*PROGRAM_WASM*/" "${program_wasm}" page "${page}")
file(WRITE ${OUT}.tmp "${page}")
file(RENAME ${OUT}.tmp ${OUT})
