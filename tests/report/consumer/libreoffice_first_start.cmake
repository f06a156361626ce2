# Converts a one-line text file with a throwaway profile, so that LibreOffice's first start on
# this machine is over before the consumer tests start theirs. WORK_DIR: a scratch folder.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/home ${WORK_DIR}/out)
file(WRITE ${WORK_DIR}/first-start.txt "first start\n")
set(ENV{HOME} ${WORK_DIR}/home)
execute_process(
  COMMAND soffice -env:UserInstallation=file://${WORK_DIR}/profile --headless --norestore
          --convert-to pdf --outdir ${WORK_DIR}/out ${WORK_DIR}/first-start.txt
  RESULT_VARIABLE result TIMEOUT 240)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/out/first-start.pdf)
  message(FATAL_ERROR "LibreOffice could not convert a text file (${result})")
endif()
