Dim i As Long
Dim s As String
For i = 1 To 3
 s = s & Str(i)
Next i
If s = "123" Then
 Print s
ElseIf 1 Then
End If
Select Case i
Case 1 To 3, 4
Case Else
End Select
Do While i < 10
i = i * 2
Loop
GoTo Fin
Fin:
Call ConvParam("KC", _
 "JIS") ' x
