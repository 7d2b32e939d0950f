object Form1
end
