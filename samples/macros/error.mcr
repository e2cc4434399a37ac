' A macro with an error on its fourth line: the runner shows the line, carets under the
' word it could not run, and the code 255.
Dim LastError As Long
LastError = ConvStrat
ConvEnd
