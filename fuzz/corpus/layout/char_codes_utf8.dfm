// codes of one to four UTF-8 bytes, quotes doubled, pieces joined
object Form1: TForm1
  Caption = 'a'#65#1041#8364#128512'it''s' + #13#10 + 'x'
end
