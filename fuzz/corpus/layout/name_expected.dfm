object Form1: TForm1
  Color = 'green'
end
