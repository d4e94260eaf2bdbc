# Puts the page's script and the program into the page template: one self-contained file.
# cmake -DTEMPLATE=page.html -DPAGE_SCRIPT=page.js -DPROGRAM_SCRIPT=ktd-web.js -DOUT=x.html -P this
file(READ ${TEMPLATE} page)
file(READ ${PAGE_SCRIPT} page_script)
file(READ ${PROGRAM_SCRIPT} program_script)
foreach(part page_script program_script)
  # Inside a script element, "</script" would end it; in JavaScript "<\/" is the same text.
  string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()
string(REPLACE "/*PAGE_SCRIPT*/" "${page_script}" page "${page}")
string(REPLACE "/*PROGRAM_SCRIPT*/" "${program_script}" page "${page}")
file(WRITE ${OUT}.tmp "${page}")
file(RENAME ${OUT}.tmp ${OUT})
