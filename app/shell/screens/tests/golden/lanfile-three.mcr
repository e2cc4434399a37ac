Dim LastError As Long

ScreenON

LastError= ConvBegin
If LastError <> SUCCESS Then GoTo ExitMacro


'---------------------------------------
' LANFILE ==> MS-Excel

Call ConvParam("DSP", "非表示")

' オプション設定
Call ConvParam("OPT-AD2000", "４桁")
Call ConvParam("OPT-ADYY1900", "0")

Call ConvParam("PG", "PGLFTOEXCL")
Call ConvParam("EV", "V5")
Call ConvParam("MF", "C:\DATA\")
Call ConvParam("SN", "")
Call ConvParam("FD", "FDD1")
Call ConvParam("PD", "HDD3")

Call ConvParam(PRM_BEGIN,"")
Call ConvParam("DN", "SALES")
Call ConvParam("DN", "CUST")
Call ConvParam("DN", "ORDERS")
Call ConvParam(PRM_END,"")

Call ConvParam("SR", "1")
Call ConvParam("ER", "999999")
Call ConvParam("DM", "CHECK")

LastError = ConvStart
If LastError <> SUCCESS Then GoTo ExitMacro

ExitMacro:
If LastError <> SUCCESS Then ConvMessage(LastError)

ConvEnd
