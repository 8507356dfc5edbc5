# cmake -DOUTPUT=FILE -DPARTS="A|B" -P join_files.cmake: FILE holds A then B.
string(REPLACE "|" ";" parts "${PARTS}")
file(WRITE ${OUTPUT} "")
foreach(part ${parts})
  file(READ ${part} text)
  file(APPEND ${OUTPUT} "${text}")
endforeach()
